#!/usr/bin/python3
"""Writes the workbooks the spreadsheet tests read into the folder given:
as a spreadsheet program saves them (openpyxl), written part by part with
the forms other writers use, and damaged or hostile ones."""
import os
import sys
import zipfile

import openpyxl

folder = sys.argv[1]

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
</Types>"""
ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""
WORKBOOK = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="清单" sheetId="1" rel:id="rIdSheet"/><sheet name="其他" sheetId="2" rel:id="rIdOther"/></sheets>
</workbook>"""
WORKBOOK_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rIdOther" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rIdSheet" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/list.xml"/>
</Relationships>"""
SHARED = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">
<si><t>型号</t></si>
<si><r><rPr><b/></rPr><t>数</t></r><r><t>量</t></r><rPh sb="0" eb="1"><t>ｽｳﾘｮｳ</t></rPh></si>
<si><t xml:space="preserve"> 6205 2RS </t></si>
</sst>"""


def sheet(rows):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<sheetData>' + rows + '</sheetData></worksheet>')


# The first sheet, named by its relationship, read with every kind of cell.
LIST = sheet(
    '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>'
    '<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>10</v></c></row>'
    '<row r="4"><c r="A4" t="inlineStr"><is><t>6205ZZ</t></is></c><c r="C4"><v>0.13100000000000001</v></c></row>'
    '<row><c t="str"><f>A4</f><v>6205ZZ</v></c><c t="b"><v>1</v></c><c t="e"><v>#N/A</v></c></row>'
    '<row r="6"><c r="A6"><v>6205</v></c><c r="B6"><v>1.5E-2</v></c></row>')
OTHER = sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>not this one</t></is></c></row>')


def package(name, parts):
    with zipfile.ZipFile(os.path.join(folder, name), "w", zipfile.ZIP_DEFLATED) as z:
        for part, text in parts.items():
            z.writestr(part, text)


base = {
    "[Content_Types].xml": CONTENT_TYPES,
    "_rels/.rels": ROOT_RELS,
    "xl/workbook.xml": WORKBOOK,
    "xl/_rels/workbook.xml.rels": WORKBOOK_RELS,
    "xl/sharedStrings.xml": SHARED,
    "xl/worksheets/list.xml": LIST,
    "xl/worksheets/sheet1.xml": OTHER,
}
package("parts.xlsx", base)

# As a spreadsheet program saves an inquiry: a header, numbers as numbers.
book = openpyxl.Workbook()
rows = book.active
rows.title = "询价"
rows.append(["品牌", "规格型号", "数量"])
rows.append(["Korvin", "6205ZZ", 10])
rows.append([None, 6205, 4])
rows.append(["nordal", "62052RS", 2.0])
book.save(os.path.join(folder, "inquiry.xlsx"))

whole = open(os.path.join(folder, "inquiry.xlsx"), "rb").read()
open(os.path.join(folder, "truncated.xlsx"), "wb").write(whole[: len(whole) // 2])
open(os.path.join(folder, "text.xlsx"), "w").write("型号,数量\n6205,1\n")

# Hostile: a part that inflates far beyond what it should; a million cells;
# an entity that expands without end; rows and columns beyond any sheet;
# a shared string that is not there.
package("inflating.xlsx", dict(base, **{"xl/worksheets/list.xml": sheet(
    ("<row/>" + " " * 1000) * 40_000)}))
package("white.xlsx", dict(base, **{"xl/worksheets/list.xml": sheet(" " * (2 << 20))}))
package("cells.xlsx", dict(base, **{"xl/worksheets/list.xml": sheet(
    ('<row>' + '<c><v>1</v></c>' * 1000 + '</row>') * 1000)}))
laughs = ('<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a "aaaaaaaaaa">'
          + "".join(f'<!ENTITY {chr(98 + i)} "' + f"&{chr(97 + i)};" * 10 + '">' for i in range(9))
          + ']><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>&j;</t></si></sst>')
package("laughs.xlsx", dict(base, **{"xl/sharedStrings.xml": laughs}))
package("far-row.xlsx", dict(base, **{"xl/worksheets/list.xml": sheet(
    '<row r="99999999"><c r="A99999999"><v>1</v></c></row>')}))
package("far-column.xlsx", dict(base, **{"xl/worksheets/list.xml": sheet(
    '<row r="1"><c r="ZZZZZZZZ1"><v>1</v></c></row>')}))
package("no-string.xlsx", dict(base, **{"xl/worksheets/list.xml": sheet(
    '<row r="1"><c r="A1" t="s"><v>7</v></c></row>')}))
package("no-sheet.xlsx", dict(base, **{"xl/workbook.xml": WORKBOOK.replace(
    '<sheets><sheet name="清单" sheetId="1" rel:id="rIdSheet"/><sheet name="其他" sheetId="2" rel:id="rIdOther"/></sheets>', '<sheets/>')}))
package("broken-xml.xlsx", dict(base, **{"xl/worksheets/list.xml": '<worksheet><sheetData><row r="1">'}))

# What a workbook may not cost: a cell far right on every row; one shared
# string longer than any cell, in every row; a shared string filling rows.
package("far-cells.xlsx", dict(base, **{"xl/worksheets/list.xml": sheet("".join(
    f'<row r="{r}"><c r="XFD{r}" t="inlineStr"><is><t>6205</t></is></c></row>'
    for r in range(1, 10_001)))}))
package("long-shared.xlsx", dict(base, **{
    "xl/sharedStrings.xml": SHARED.replace("<si><t>型号</t></si>", "<si><t>" + "6205 " * 8_000 + "</t></si>"),
    "xl/worksheets/list.xml": sheet("".join(
        f'<row r="{r}"><c r="A{r}" t="s"><v>0</v></c></row>' for r in range(1, 301)))}))
package("wide-shared.xlsx", dict(base, **{
    "xl/sharedStrings.xml": SHARED.replace("<si><t>型号</t></si>", "<si><t>" + "6205-2RS 深沟球轴承 " * 7 + "</t></si>"),
    "xl/worksheets/list.xml": sheet(("<row>" + '<c t="s"><v>0</v></c>' * 16_384 + "</row>") * 100)}))

# Catalogues that are not: products with a value in the sheet's last
# column; products whose rows a shared string fills to the last column.
def product(r, after=""):
    cells = zip("ABCDEF", ["Korvin", "深沟球轴承", f"62{r:03}", "25", "52", "15"])
    return (f'<row r="{r}">' + "".join(f'<c r="{c}{r}" t="inlineStr"><is><t>{v}</t></is></c>'
                                       for c, v in cells) + after + "</row>")


CATALOGUE_HEADER = ('<row r="1">' + "".join(
    f'<c r="{c}1" t="inlineStr"><is><t>{name}</t></is></c>' for c, name in zip(
        "ABCDEF", ["brand", "type", "designation", "bore", "outside_diameter", "width"])) + "</row>")
package("catalogue-far-cells.xlsx", dict(base, **{"xl/worksheets/list.xml": sheet(
    CATALOGUE_HEADER + "".join(product(r, f'<c r="XFD{r}" t="inlineStr"><is><t>x</t></is></c>')
                               for r in range(2, 10_002)))}))
package("catalogue-wide-shared.xlsx", dict(base, **{
    "xl/sharedStrings.xml": SHARED.replace("<si><t>型号</t></si>", "<si><t>" + "6205-2RS 深沟球轴承 " * 7 + "</t></si>"),
    "xl/worksheets/list.xml": sheet(CATALOGUE_HEADER + "".join(
        product(r, '<c t="s"><v>0</v></c>' * 16_378) for r in range(2, 102)))}))

#!/usr/bin/python3
"""A catalogue export (catalogue-server --export) as a trader's ERP writes it.

    bench/erp-export.py CATALOGUE.csv FOLDER

Writes into FOLDER:
  plain.csv        the catalogue's own columns but its IDs, as every server
                   reads them
  plain.xlsx       the same as a workbook, numbers as numbers
  erp-gb18030.csv  a title and a date above the header, the ERP's own columns
                   beside the catalogue's, headed as the ERP heads them, in
                   GB18030
  erp.xlsx         the same as a workbook, numbers as numbers
"""
import csv
import sys

import openpyxl

ERP_HEADER = ['物料编码', '品牌', '产品类别', '规格型号', '旧型号', '内径 d(mm)', '外形尺寸 D',
              '宽度B（mm）', '额定动载荷Cr(kN)', '额定静载荷 C0r（kN）', '极限转速(r/min)', '单重(kg)',
              '单价(元)', '库存数量', '备注']
TITLE = ['德隆轴承贸易有限公司 产品目录']
DATE = ['导出日期：2026-12-01']


def number(text):
    try:
        value = float(text)
    except ValueError:
        return text
    return int(value) if value.is_integer() else value


def main():
    source, folder = sys.argv[1], sys.argv[2]
    with open(source, newline='', encoding='utf-8') as file:
        rows = list(csv.reader(file))
    at = {name: i for i, name in enumerate(rows[0])}
    kept = [i for i, name in enumerate(rows[0]) if name not in ('id', 'brand_id', 'type_id')]
    header = [rows[0][i] for i in kept]
    products = [[row[i] for i in kept] for row in rows[1:]]
    erp_rows = []
    for n, p in enumerate(rows[1:]):
        erp_rows.append([f'A{n:06d}', p[at['brand']], p[at['type']], p[at['designation']],
                         p[at['old_designation']], p[at['bore']], p[at['outside_diameter']],
                         p[at['width']], p[at['dynamic_load']], p[at['static_load']],
                         p[at['limiting_speed']], p[at['mass']], f'{10 + n % 90}.50',
                         str(n % 500), '急用' if n % 7 == 0 else ''])

    with open(f'{folder}/plain.csv', 'w', newline='', encoding='utf-8') as file:
        csv.writer(file, lineterminator='\r\n').writerows([header] + products)
    with open(f'{folder}/erp-gb18030.csv', 'w', newline='', encoding='gb18030') as file:
        writer = csv.writer(file, lineterminator='\r\n')
        writer.writerows([TITLE, DATE, [], ERP_HEADER])
        writer.writerows(erp_rows)

    numeric = {'bore', 'outside_diameter', 'width', 'dynamic_load', 'static_load',
               'limiting_speed', 'mass'}
    erp_numeric = set(range(5, 14))
    for name, head, lines, numbers in (
            ('plain.xlsx', [header], products,
             {i for i, column in enumerate(header) if column in numeric}),
            ('erp.xlsx', [TITLE, DATE, [], ERP_HEADER], erp_rows, erp_numeric)):
        book = openpyxl.Workbook(write_only=True)
        sheet = book.create_sheet()
        for line in head:
            sheet.append(line)
        for line in lines:
            sheet.append([number(cell) if i in numbers and cell else cell or None
                          for i, cell in enumerate(line)])
        book.save(f'{folder}/{name}')


main()

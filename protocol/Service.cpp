#include "protocol/Service.h"

QString Protocol::SearchTemplate() {
    QString text;
    for (const SearchParameter& search : SearchParameters::InTemplateOrder)
        text += u'&' + search.name.toString() + u'=' + search.placeholder.toString();
    return text;
}

#include "Skin.h"

#include <QFile>
#include <QStyle>
#include <QWidget>

#include <map>
#include <string_view>

namespace {

const QString& styleSheet() {
    static const QString sheet = [] {
        QFile file(QStringLiteral(":/skin/Charm.qss"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }();
    return sheet;
}

// The standard controls the adapter knows, by exact class, with the skin
// part of their kind. Subclasses, such as the result grid, are not taken in.
const std::map<std::string_view, const char*>& adaptedClasses() {
    static const std::map<std::string_view, const char*> classes = {
        {"QPushButton", "resizebutton"},     {"QLineEdit", "edit"},
        {"QComboBox", "combobox"},           {"QCheckBox", "checkbox"},
        {"QRadioButton", "radiobutton"},     {"QSpinBox", "edit"},
        {"QDateTimeEdit", "datetimepicker"}, {"QGroupBox", "groupbox"},
        {"QProgressBar", "progressbar"},     {"QSlider", "trackbar"},
    };
    return classes;
}

} // namespace

void Skin::Apply(QWidget* window) {
    window->setStyleSheet(styleSheet());
}

void Skin::ApplyAdapter(QWidget* window) {
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->property("skinPart").isValid())
            continue;
        const auto found = adaptedClasses().find(control->metaObject()->className());
        if (found == adaptedClasses().end())
            continue;
        control->setProperty("skinPart", QString::fromLatin1(found->second));
        control->style()->unpolish(control);
        control->style()->polish(control);
    }
}

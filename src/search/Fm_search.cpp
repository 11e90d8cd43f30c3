#include "Fm_search.h"

#include "Application.h"
#include "CodeList.h"
#include "Fonts.h"
#include "GridStream.h"
#include "MessageService.h"
#include "SearchQuery.h"
#include "ServiceAddress.h"

#include <QKeyEvent>
#include <QLocale>

namespace {

const CodeList& codeListOf(const char* name) {
    const CodeList* list = Application::instance()->Tag->CodeListOf(QString::fromLatin1(name));
    if (!list)
        throw std::out_of_range(std::string("no code list for ") + name);
    return *list;
}

} // namespace

TFrameSearch::TFrameSearch(QWidget* owner)
    : QWidget(owner) {
    setupUi(this);
    setFont(Tahoma(11));
    SetUpLoadingPanel(*pLoading, *lbLoading);

    setEnabled(false);
    // The item at index i is the caption of line i of the code list, so that
    // a query finds the chosen ID by index.
    for (const auto& [box, name] : {std::pair{cbBrand, "Brands"}, std::pair{cbType, "Types"},
                                    std::pair{cbModelType, "ModelType"}}) {
        const CodeList& list = codeListOf(name);
        for (int i = 0; i < list.Count(); ++i)
            box->addItem(list.ValueFromIndex(i));
        box->setCurrentIndex(0);
    }
    setEnabled(true);
    pLoading->hide();
    DbGrid->StretchColumnsToWidth();
    connect(btSearch, &QPushButton::clicked, this, &TFrameSearch::btSearchClick);
}

TFrameSearch::~TFrameSearch() = default;

void TFrameSearch::btSearchClick() {
    const CatalogueStore& store = *Application::instance()->Tag;
    const auto idOf = [](const char* list, const QComboBox* box) {
        return codeListOf(list).Names(box->currentIndex());
    };
    const SearchCriteria criteria{
        idOf("Brands", cbBrand), idOf("Types", cbType), idOf("ModelType", cbModelType),
        txModel->text(),         txInnerDia->text(),    txOuterDia->text(),
        txThickness->text()};
    const SearchQuery query =
        BuildSearchQuery(store.Values(u"SearchParam"), criteria, QLocale::system().decimalPoint());
    if (query.invalidField) {
        MessageService::Instance()->Show(QStringLiteral("提示"),
                                         InvalidDimensionMessage(*query.invalidField),
                                         MessageService::Icon::None);
        return;
    }
    new TThreadSearch(Handle(), query.text);
}

void TFrameSearch::keyPressEvent(QKeyEvent* event) {
    // Enter in any control of the page runs the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btSearchClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFrameSearch::NoticeEvent(uint message, quintptr wParam, qintptr lParam) {
    if (message == WM_TASK_DATA && wParam == 0) {
        setEnabled(false);
        pLoading->show();
    } else if (message == WM_TASK_DATA && wParam == 1) {
        loadResult(*reinterpret_cast<const QString*>(lParam));
    } else if (message == WM_TASK_FAILED) {
        becomeIdle();
    }
}

void TFrameSearch::loadResult(const QString& text) {
    const QString body = text;
    try {
        DbGrid->LoadResult(body);
    } catch (const std::exception& error) {
        // The page is usable again before the error is shown.
        becomeIdle();
        Application::instance()->ShowException(error);
        return;
    }
    becomeIdle();
}

void TFrameSearch::becomeIdle() {
    pLoading->hide();
    setEnabled(true);
}

TThreadSearch::TThreadSearch(NoticeHandle target, const QString& queryText)
    : FetchTask(target, SearchAddress(queryText), StartNotice::FromRun)
    , QueryText(queryText) {
    start();
}

#pragma once

#include "LoadedCatalogue.h"
#include "mainwin/F_main.h"
#include "mainwin/PageControl.h"
#include "product/Fm_product.h"
#include "search/Fm_search.h"
#include "support/RecordedService.h"

#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

// A shown main window on the sample catalogue's recorded answers; tests may
// point the requests elsewhere.
class MainWindowFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<RecordedService>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        SetServicePageUrl(server->pageUrl());
        catalogue = std::make_unique<LoadedCatalogue>();
        window = std::make_unique<TFormMain>();
        window->SetCatalogue(Catalogue::Of(catalogue->store));
        window->show();
    }
    void TearDown() override {
        window.reset();
        catalogue.reset();
        ExpectEveryAnswerRecorded(*server);
    }

    TPageControl& pages() const { return *window->PageControl; }
    TFrameSearch* searchPage() const {
        return qobject_cast<TFrameSearch*>(pages().Pages().first()->Frame());
    }
    TFrameProduct* lastProduct() const {
        return qobject_cast<TFrameProduct*>(pages().Pages().last()->Frame());
    }
    // Searches for 25 x 52 x 15 on the first page, unless it has a result
    // already, and selects `row` (grid row).
    void searchAndSelect(int row) {
        TFrameSearch* page = searchPage();
        if (page->DbGrid->DisplayedText(0, 0).isEmpty()) {
            page->txInnerDia->setText(QStringLiteral("25"));
            page->txOuterDia->setText(QStringLiteral("52"));
            page->txThickness->setText(QStringLiteral("15"));
            page->btSearch->click();
            ASSERT_TRUE(waitFor(
                [&] { return page->isEnabled() && !page->DbGrid->DisplayedText(1, 1).isEmpty(); }));
        }
        page->DbGrid->setCurrentIndex(page->DbGrid->model()->index(row - 1, 0));
    }
    // Show details for the selected row, and the product page it opens made
    // the active page.
    TFrameProduct* openSelectedProduct() {
        window->mmInfo->trigger();
        pages().SetActivePage(pages().Pages().last());
        return lastProduct();
    }
    // The engine's view and page behind a product page's browser.
    static QWebEngineView* sheetView(TFrameProduct* frame) {
        return frame->WebBrowser->findChild<QWebEngineView*>();
    }
    static QWebEnginePage* sheetPage(TFrameProduct* frame) { return sheetView(frame)->page(); }
    static QString html(TFrameProduct* frame) {
        QString text;
        bool done = false;
        sheetPage(frame)->toHtml([&](const QString& result) {
            text = result;
            done = true;
        });
        waitFor([&] { return done; });
        return text;
    }

    static inline std::unique_ptr<RecordedService> server;
    std::unique_ptr<LoadedCatalogue> catalogue;
    std::unique_ptr<TFormMain> window;
};

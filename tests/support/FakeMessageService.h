#pragma once

#include "app/MessageService.h"

#include <QString>

#include <functional>
#include <vector>

// Records every box instead of showing it. Non-modal boxes stay "up" until the
// test closes them, unless the service closes them at once.
class FakeMessageService : public MessageService {
public:
    struct Box {
        QString caption;
        QString text;
        Icon icon;
        bool modal;
    };

    explicit FakeMessageService(bool closeAtOnce = false)
        : closeAtOnce_(closeAtOnce)
        , previous_(MessageService::SetInstance(this)) {}
    ~FakeMessageService() override { MessageService::SetInstance(previous_); }

    void Show(const QString& caption, const QString& text, Icon icon) override {
        boxes.push_back({caption, text, icon, true});
    }

    void ShowNonModal(const QString& caption, const QString& text,
                      std::function<void()> closed) override {
        boxes.push_back({caption, text, Icon::None, false});
        if (closeAtOnce_)
            closed();
        else
            open_.push_back(std::move(closed));
    }

    // Closes every box that is up, as the user would with OK.
    void closeAll() {
        auto open = std::move(open_);
        open_.clear();
        for (auto& closed : open)
            closed();
    }
    std::size_t openCount() const { return open_.size(); }

    std::vector<Box> boxes;

private:
    bool closeAtOnce_;
    MessageService* previous_;
    std::vector<std::function<void()>> open_;
};

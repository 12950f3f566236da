#pragma once

// The block editor: the editor text view over a store, as high as its content (never less than
// the least height) or as high as it is offered, with a grey placeholder while the text is empty.
// Height changes are animated on the kit's clock. Editors made with the same config share it:
// a modifier called on one changes them all. What the person should know about a paste or a
// drop (part of it left out, a picture refused) is shown as a toast over the editor's window.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "NuvloEditor/BlockEditor/NuvloTextView.h"
#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneUI/Style/Animation.h"

namespace orvane::ui {
class ToastPresenter;
}

namespace nuvlo::editor {

class NuvloEditor : public QWidget {
    Q_OBJECT

public:
    struct Config {
        QString placeholder;
        qreal minHeight = 30;
        bool fitContent = true;
    };

    static constexpr QPoint kPlaceholderOffset{4, 8};
    static constexpr int kPlaceholderPixelSize = 12;
    static constexpr std::chrono::milliseconds kHeightAnimation{350};

    explicit NuvloEditor(NuvloEditorStore& store, std::shared_ptr<Config> config = std::make_shared<Config>(),
                         QWidget* parent = nullptr);
    ~NuvloEditor() override;

    NuvloEditor& placeholder(const QString& text);
    NuvloEditor& minHeight(qreal height);
    // true: takes the height it is offered; false: follows its content.
    NuvloEditor& fillsHeight(bool fills);

    const std::shared_ptr<Config>& config() const noexcept { return config_; }
    NuvloEditorStore& store() const noexcept { return store_; }
    TTextView* textView() const { return coordinator_->textView(); }
    // The last content height the text view reported; none before the first report.
    std::optional<qreal> textViewHeight() const noexcept { return textViewHeight_; }
    bool isFocused() const noexcept { return isFocused_; }
    bool showsPlaceholder() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Takes the config's current values (the modifiers do it by themselves).
    void applyConfig();

    // The notice shown last, and whether its toast is up.
    const QString& notice() const noexcept { return notice_; }
    bool isNoticeShown() const noexcept { return noticeShown_; }

signals:
    void noticeRaised(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class PlaceholderOverlay;

    void setTextViewHeight(qreal height);
    qreal targetHeight() const;
    void stepHeight();
    void showNotice(const QString& message);
    void placeTextView();

    NuvloEditorStore& store_;
    std::shared_ptr<Config> config_;
    std::shared_ptr<NuvloTextViewConfig> textViewConfig_;
    std::unique_ptr<NuvloTextViewCoordinator> coordinator_;
    PlaceholderOverlay* placeholder_ = nullptr;
    bool placeholderShown_ = false;
    std::optional<qreal> textViewHeight_;
    bool isFocused_ = true;
    orvane::ui::AnimatedValue shownHeight_;
    runtime::TimerHandle heightTimer_;
    QString notice_;
    bool noticeShown_ = false;
    QPointer<orvane::ui::ToastPresenter> noticeToast_;
};

}  // namespace nuvlo::editor

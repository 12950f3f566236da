#include "Nuvlo_Capture/AISession/MessageRowView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Nuvlo_Capture/AISession/AISessionServices.h"
#include "Nuvlo_Capture/AISession/ActionCardView.h"
#include "Nuvlo_Capture/AISession/CardFrame.h"
#include "Nuvlo_Capture/AISession/ImageGridView.h"
#include "Nuvlo_Capture/Posting/PostStore.h"
#include "NuvloAWS/NuvloAWSProvider.h"
#include "OrvaneUI/Buttons/AsyncButton.h"
#include "OrvaneUI/Buttons/CircularProgressView.h"

namespace nuvlo::capture {

namespace {

// The red exclamation mark in a filled circle.
class ErrorSymbol : public QWidget {
public:
    explicit ErrorSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xEF, 0x44, 0x44));
        painter.drawEllipse(QRectF(1, 1, 14, 14));
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(8, 4.5), QPointF(8, 9));
        painter.drawPoint(QPointF(8, 11.5));
    }
};

// The upload client is built anew first: a failed capture often failed in the upload.
QCoro::Task<void> retryCapture(PostStore* postStore, std::function<QCoro::Task<void>()> restart, std::string itemID) {
    auto restarting = restart ? restart() : aws::NuvloAWSProvider::shared().restart();
    co_await std::move(restarting);
    if (!postStore) co_return;
    auto retrying = postStore->retry(std::move(itemID));
    co_await std::move(retrying);
}

QCoro::Task<void> retryReply(PostStore* postStore, std::string itemID) {
    if (!postStore) co_return;
    auto retrying = postStore->retry(std::move(itemID));
    co_await std::move(retrying);
}

}  // namespace

MessageRowView::Shape MessageRowView::shapeOf(const std::optional<Message>& message) {
    if (!message) return Shape::skeleton;
    if (message->medias && !message->medias->empty()) return Shape::capture;
    return Shape::cards;
}

std::string MessageRowView::retryItemID(const Message& message) {
    return shapeOf(message) == Shape::capture ? message.messageID : message.replyToMessageID;
}

MessageRowView::MessageRowView(std::optional<Message> message, const AISessionServices* services, QWidget* parent)
    : QWidget(parent), message_(std::move(message)), services_(services), shape_(shapeOf(message_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(0);
    if (!message_) {
        layout->addWidget(new ActionCardView(std::nullopt, std::nullopt, services_, this));
        return;
    }
    if (shape_ == Shape::capture) {
        layout->addWidget(makeCaptureBlock(*message_->medias));
    } else {
        for (const auto& card : message_->actionCards) {
            layout->addWidget(new ActionCardView(card, message_->authorType, services_, this));
        }
    }
    // Under the message it belongs to.
    if (message_->status == Message::Status::error) {
        errorLine_ = makeErrorLine();
        layout->addWidget(errorLine_);
    }
}

QWidget* MessageRowView::makeErrorLine() {
    auto* line = new QWidget(this);
    line->setObjectName("errorLine");
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(kErrorIndent, 8, 0, 0);
    PostStore* postStore = services_ ? services_->postStore : nullptr;
    const std::string itemID = retryItemID(*message_);
    const bool waiting = shape_ == Shape::capture && postStore && postStore->waitsToBeSent(itemID);
    if (waiting) {
        // Kept and sent again by itself: nothing failed that the user must mend, so no red mark
        // and no technical detail (that goes to the log).
        line->setObjectName("waitingLine");
        auto* spinner = new orvane::ui::CircularProgressView(line);
        spinner->size(14).lineWidth(2);
        layout->addWidget(spinner);
    } else {
        layout->addWidget(new ErrorSymbol(line));
    }
    auto* text = new QLabel(QString::fromLatin1(waiting ? kWaitingText : kErrorText), line);
    text->setTextFormat(Qt::PlainText);
    if (waiting) {
        // The waiting sentence is longer than the error's and has no detail beside it: it takes
        // the line's room and wraps there instead of being cut at a narrow window's edge.
        text->setWordWrap(true);
        layout->addWidget(text, 1);
    } else {
        layout->addWidget(text);
    }
    // What failed, when the queue still knows: the failure's own text, as plain text.
    if (const auto failure = postStore && !waiting ? postStore->failureText(itemID) : std::nullopt) {
        auto* detail = new QLabel(QString::fromStdString(*failure), line);
        detail->setObjectName("errorDetail");
        detail->setTextFormat(Qt::PlainText);
        detail->setWordWrap(true);
        QPalette palette = detail->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        detail->setPalette(palette);
        layout->addWidget(detail, 1);
    }
    // Retry sends the kept pixels again; an item that holds none (or a queue that does not know
    // it) offers nothing to retry.
    if (!postStore || !postStore->canRetry(itemID)) {
        layout->addStretch();
        return line;
    }
    if (shape_ == Shape::capture) {
        auto* spinner = new orvane::ui::CircularProgressView;
        spinner->size(14).lineWidth(2);
        auto* button = new orvane::ui::AsyncButton(
            QString::fromLatin1(kRetryText), std::nullopt,
            [this]() -> QCoro::Task<void> {
                return retryCapture(services_ ? services_->postStore : nullptr,
                                    services_ ? services_->restartUploads : nullptr, message_->messageID);
            },
            spinner, line);
        orvane::ui::TextButtonStyle style;
        style.color = line->palette().color(QPalette::Link);  // a link, like the reply rows' Retry
        button->buttonStyle(style);
        retry_ = button;
    } else {
        auto* button = new QPushButton(QString::fromLatin1(kRetryText), line);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
        button->setPalette(palette);
        connect(button, &QPushButton::clicked, this, [this] { retry(); });
        retry_ = button;
    }
    retry_->setObjectName("retryButton");
    layout->addWidget(retry_);
    // A capture kept on disk stays until it is posted: Remove is the user's way to let it go.
    if (shape_ == Shape::capture && postStore->isKept(itemID)) {
        auto* remove = new QPushButton(QString::fromLatin1(kRemoveText), line);
        remove->setObjectName("removeButton");
        remove->setFlat(true);
        remove->setCursor(Qt::PointingHandCursor);
        QPalette palette = remove->palette();
        palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
        remove->setPalette(palette);
        connect(remove, &QPushButton::clicked, this, [postStore, itemID] { postStore->remove(itemID); });
        layout->addWidget(remove);
    }
    layout->addStretch();
    return line;
}

void MessageRowView::retry() {
    if (!message_ || !services_) return;
    if (shape_ == Shape::capture) {
        retryCapture(services_->postStore, services_->restartUploads, message_->messageID);
    } else {
        retryReply(services_->postStore, message_->replyToMessageID);
    }
}

QWidget* MessageRowView::makeCaptureBlock(const std::vector<Message::Media>& medias) {
    auto* block = new QWidget(this);
    auto* layout = new QHBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ActionCardView::kSpacing);
    if (QWidget* avatar = ActionCardView::authorAvatar(message_->authorType, services_, block)) {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, ActionCardView::kAvatarTopPadding, 0, 0);
        column->addWidget(avatar);
        column->addStretch();
        layout->addLayout(column);
    }
    if (medias.size() == 1) {
        QWidget* image = makeMediaView(medias.front(), false, services_, nullptr);
        if (image) {
            auto* card = new CardFrame(image, QMargins(), true, true);
            auto* padded = new CardFrame(card, QMargins(0, 16, 0, 0), false, false);
            layout->addWidget(padded, 0, Qt::AlignTop | Qt::AlignLeft);
        } else {
            auto* padding = new QWidget(block);
            padding->setFixedHeight(16);
            layout->addWidget(padding, 0, Qt::AlignTop);
        }
        layout->addStretch();
    } else {
        auto* grid = new ImageGridView(medias, services_);
        auto* padded = new CardFrame(grid, QMargins(0, 16, 0, 0), false, false);
        layout->addWidget(padded, 1, Qt::AlignTop);
    }
    return block;
}

}  // namespace nuvlo::capture

#pragma once

// A ready-made pager of tips: each item becomes a full-size page with a picture or a video and a
// title and a text. The first page is a cover (the media fills it, the texts lie over it in
// white); later pages show their media in the upper three quarters and the texts below. Over the
// pages lie chevron buttons and a counter of the pages after the cover. A video page starts its
// muted, looping video half a second after the user arrives on it and rewinds and pauses it as
// soon as the user leaves. Pictures and videos come over https (pictures through the window's
// remote image loader) or from the program's own files (Qt resources) only.

#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <vector>

#include "NuvloRuntime/TimerHandle.h"
#include "OrvaneUI/Style/KitSupport.h"

class QLabel;

namespace orvane::ui {

class HPageView;
class VideoView;

struct MacTipsPageViewItem {
    std::optional<QString> image;  // a resource name, or an https address
    std::optional<QUrl> video;
    QString title;
    QString body;

    static MacTipsPageViewItem withImage(QString image, QString title, QString body) {
        return {std::move(image), std::nullopt, std::move(title), std::move(body)};
    }
    static MacTipsPageViewItem withVideo(QUrl video, QString title, QString body) {
        return {std::nullopt, std::move(video), std::move(title), std::move(body)};
    }
    friend bool operator==(const MacTipsPageViewItem&, const MacTipsPageViewItem&) = default;
};

// The media area: the picture filling it (cropped, never stretched), or nothing.
class TipsPictureView : public QWidget {
    Q_OBJECT

public:
    explicit TipsPictureView(std::optional<QString> image, QWidget* parent = nullptr);
    const QImage& picture() const noexcept { return picture_; }
    // A remote address the view loads once shown; none for a resource or a refused address.
    const std::optional<QUrl>& remoteURL() const noexcept { return remote_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QImage picture_;
    std::optional<QUrl> remote_;
    bool loading_ = false;
};

class MacTipsPageViewContent : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPlayDelay{500};

    MacTipsPageViewContent(PageViewProxy& proxy, int index, MacTipsPageViewItem item, QWidget* parent = nullptr);

    VideoView* video() const noexcept { return video_; }
    QWidget* media() const noexcept { return media_; }
    QLabel* titleLabel() const noexcept { return title_; }
    QLabel* bodyLabel() const noexcept { return body_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void pageChanged(int page);
    void placeChildren();

    int index_;
    MacTipsPageViewItem item_;
    QWidget* media_ = nullptr;
    VideoView* video_ = nullptr;
    QLabel* title_;
    QLabel* body_;
    nuvlo::runtime::TimerHandle playTimer_;
};

class MacTipsPageViewControlller : public QWidget {
    Q_OBJECT

public:
    MacTipsPageViewControlller(int itemCount, PageViewProxy& proxy, QWidget* parent = nullptr);

    QWidget* prevButton() const noexcept { return prev_; }
    QWidget* nextButton() const noexcept { return next_; }
    QLabel* counter() const noexcept { return counter_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();

    int itemCount_;
    PageViewProxy& proxy_;
    QWidget* prev_;
    QWidget* next_;
    QLabel* counter_;
};

// The tips pager for `items`, one page each.
HPageView* makeTipsPageView(const std::vector<MacTipsPageViewItem>& items, QWidget* parent = nullptr);

}  // namespace orvane::ui

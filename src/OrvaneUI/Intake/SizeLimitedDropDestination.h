#pragma once

// Makes a widget take drops of the given MIME types. The owner's action receives the dropped
// data, the drop position and a size check; what the action returns is the drop's result. The
// check answers whether a size (or a set of dropped files, measured on the opened files) is
// within the limit, by the same rule as the importers (FileSizeLimit.h), and opens the alert
// "Some of them have exceeded the maximum size limit: " when it is not.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

class QMessageBox;
class QMimeData;
class QWidget;

namespace orvane::ui {

class SizeLimitedDropDestination;

class DropSizeCheck {
public:
    // True when `size` is within the limit (always without one); otherwise opens the alert.
    bool operator()(std::int64_t size) const;
    // True when every URL is a local regular file within the limit; otherwise opens the alert.
    bool files(const QList<QUrl>& urls) const;

private:
    friend class SizeLimitedDropDestination;
    explicit DropSizeCheck(QPointer<SizeLimitedDropDestination> destination) : destination_(std::move(destination)) {}
    QPointer<SizeLimitedDropDestination> destination_;
};

class SizeLimitedDropDestination : public QObject {
    Q_OBJECT

public:
    using Action = std::function<bool(const QMimeData& data, QPoint position, const DropSizeCheck& sizeCheck)>;

    // Takes over `target`'s drops (it accepts drops from then on) and lives as its child.
    SizeLimitedDropDestination(QWidget* target, QStringList supportedMimeTypes, std::optional<std::int64_t> maxSize,
                               Action action);

    std::optional<std::int64_t> maxSize() const noexcept { return maxSize_; }
    bool isTargeted() const noexcept { return targeted_; }
    QMessageBox* alert() const;

    // The local files of dropped data (a file manager's drag), in order.
    static QList<QUrl> droppedFiles(const QMimeData& data);

signals:
    void targetedChanged(bool targeted);
    void alertShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DropSizeCheck;
    bool accepts(const QMimeData* data) const;
    void setTargeted(bool targeted);
    void refuseForSize();

    QWidget* target_;
    QStringList supportedMimeTypes_;
    std::optional<std::int64_t> maxSize_;
    Action action_;
    bool targeted_ = false;
    QPointer<QMessageBox> alert_;
};

}  // namespace orvane::ui

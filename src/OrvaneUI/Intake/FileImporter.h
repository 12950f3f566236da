#pragma once

// What the kit's file importers share: the request shown to the user, the outcome of the open
// dialog, and the dialog itself (replaceable, so a window or a test can answer instead).

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <stdexcept>
#include <variant>

class QWidget;

namespace orvane::ui {

struct FileImportRequest {
    QStringList nameFilters;  // as QFileDialog takes them, e.g. "Images (*.png *.jpg)"; empty for any file
    bool allowsMultipleSelection = false;
};

// The dialog was closed without a choice.
struct FileImportCancelled {};

// The dialog could not give what was chosen (a place that is no local file, for one).
class FileImportError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using FileImportOutcome = std::variant<QList<QUrl>, FileImportCancelled, std::exception_ptr>;

using FileImportDialog = std::function<FileImportOutcome(QWidget* parent, const FileImportRequest& request)>;

// The system's open dialog for files; only local files are accepted.
FileImportOutcome showFileImportDialog(QWidget* parent, const FileImportRequest& request);

}  // namespace orvane::ui

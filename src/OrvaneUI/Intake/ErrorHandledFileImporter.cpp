#include "OrvaneUI/Intake/ErrorHandledFileImporter.h"

#include <QMessageBox>
#include <QWidget>

#include "OrvaneUI/Intake/IntakeAlert.h"

namespace orvane::ui {

ErrorHandledFileImporter::ErrorHandledFileImporter(QWidget* host, FileImportRequest request, Completion onCompletion,
                                                   Cancellation onCancellation)
    : QObject(host),
      host_(host),
      request_(std::move(request)),
      onCompletion_(std::move(onCompletion)),
      onCancellation_(std::move(onCancellation)) {}

void ErrorHandledFileImporter::present() {
    if (presented_) return;
    presented_ = true;
    FileImportOutcome outcome = dialog_(host_, request_);
    presented_ = false;
    handle(std::move(outcome));
}

void ErrorHandledFileImporter::handle(FileImportOutcome outcome) {
    if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
        showError(*error);
        return;
    }
    if (std::holds_alternative<FileImportCancelled>(outcome)) {
        if (onCancellation_) onCancellation_();
        return;
    }
    try {
        if (onCompletion_) onCompletion_(std::get<QList<QUrl>>(outcome));
    } catch (...) {
        showError(std::current_exception());
    }
}

QString ErrorHandledFileImporter::alertMessage(const std::exception_ptr& error) {
    if (!error) return tr("Import failed");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return tr("Import failed: %1").arg(QString::fromStdString(thrown.what()));
    } catch (...) {
        return tr("Import failed");
    }
}

QMessageBox* ErrorHandledFileImporter::alert() const { return alert_.data(); }

void ErrorHandledFileImporter::showError(std::exception_ptr error) {
    // A second failure replaces the one on show.
    if (alert_) {
        alert_->disconnect(this);
        alert_->close();
    }
    error_ = error;
    alert_ = openIntakeAlert(host_, alertMessage(error));
    connect(alert_, &QMessageBox::finished, this, [this] { error_ = nullptr; });
    emit alertShown();
}

}  // namespace orvane::ui

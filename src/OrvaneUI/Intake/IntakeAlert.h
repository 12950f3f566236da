#pragma once

// The alert of the kit's file intake: titled "Error", one "OK" button, the message as plain text,
// window-modal over `host` and deleted once closed.

#include <QString>

class QMessageBox;
class QWidget;

namespace orvane::ui {

inline constexpr const char* kIntakeAlertTitle = "Error";

QMessageBox* openIntakeAlert(QWidget* host, const QString& message);

}  // namespace orvane::ui

#include "OrvaneUI/Intake/IntakeAlert.h"

#include <QMessageBox>

namespace orvane::ui {

QMessageBox* openIntakeAlert(QWidget* host, const QString& message) {
    auto* alert = new QMessageBox(QMessageBox::Warning, QObject::tr(kIntakeAlertTitle), message, QMessageBox::NoButton, host);
    alert->addButton(QObject::tr("OK"), QMessageBox::AcceptRole);
    alert->setTextFormat(Qt::PlainText);  // error texts and file names come from outside
    QObject::connect(alert, &QMessageBox::finished, alert, &QObject::deleteLater);
    alert->open();
    return alert;
}

}  // namespace orvane::ui

#include "Nuvlo_Capture/Windows/AboutView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Nuvlo_Capture/Windows/Artwork.h"
#include "Nuvlo_Capture/Windows/SettingsForm.h"

namespace nuvlo::capture {

AboutView::AboutView(AboutInfo info, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AboutView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* section = new FormSection(this);

    auto* header = new QWidget(section);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 8);
    headerColumn->setSpacing(0);
    auto* icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("AboutIcon"));
    const QIcon shown = info.icon.isNull() ? artworkIcon(Artwork::appIcon) : info.icon;
    icon->setPixmap(shown.pixmap(128, 128));
    icon->setFixedSize(128, 128);
    headerColumn->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* name = makeText(info.displayName, TextStyle::title3, false, header);
    name->setFont(fontFor(TextStyle::title3, true));
    name->setObjectName(QStringLiteral("AboutName"));
    headerColumn->addWidget(name, 0, Qt::AlignHCenter);
    section->setHeader(header);

    const std::pair<QString, QString> rows[] = {{QStringLiteral("Version"), info.version},
                                                {QStringLiteral("Build"), info.build}};
    for (const auto& [title, value] : rows) {
        QLabel* valueLabel = makeText(value, TextStyle::body, true);
        valueLabel->setObjectName(title + QStringLiteral("Value"));
        section->addRow(makeTrailingRow(makeText(title), valueLabel));
    }
    column->addWidget(section);
    column->addStretch(1);
}

}  // namespace nuvlo::capture

#include "OrvaneUI/Style/EmojiFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <utility>
#include <vector>

namespace orvane::ui {

bool preferColorEmoji() {
    const QString emoji = QString::fromLatin1(kColorEmojiFamily);
    const QStringList families = QFontDatabase::families();
    if (!families.contains(emoji)) return false;
    // Generic names are no families of the database: Qt would take the first substitute found as
    // the primary font, so each gets the family it stands for first. Resolved before anything
    // changes.
    const QStringList generic{QStringLiteral("Sans Serif"), QStringLiteral("sans-serif"), QStringLiteral("Sans"),
                              QStringLiteral("Serif"),      QStringLiteral("serif"),      QStringLiteral("Monospace"),
                              QStringLiteral("monospace"),  QStringLiteral("Mono"),       QStringLiteral("system-ui")};
    std::vector<std::pair<QString, QString>> resolved;
    for (const QString& name : generic) {
        if (families.contains(name)) continue;
        const QString family = QFontInfo(QFont(name)).family();
        if (!family.isEmpty() && family != emoji) resolved.emplace_back(name, family);
    }
    QFont application = QGuiApplication::font();
    const QString primary = QFontInfo(application).family();

    for (const QString& family : families) {
        if (family != emoji) QFont::insertSubstitution(family, emoji);
    }
    for (const auto& [name, family] : resolved) QFont::insertSubstitutions(name, {family, emoji});
    // The application's font by its real family, so widgets that keep it never resolve a
    // generic name again.
    if (!primary.isEmpty() && primary != emoji) {
        application.setFamilies({primary, emoji});
        QGuiApplication::setFont(application);
    }
    return true;
}

}  // namespace orvane::ui

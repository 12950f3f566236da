#include "PlatformGui/Hotkey/HotkeyText.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QTranslator>

namespace nuvlo::platformgui {

namespace {

constexpr std::uint32_t kPrintSymbol = 0xff61;
constexpr std::uint32_t kF1Symbol = 0xffbe;
constexpr int kFunctionKeys = 35;

// Qt's key code of an X key symbol: the symbols of Latin-1 and Unicode characters carry the
// character (Qt's letter keys are upper case), Print and the function keys have codes of their own.
int qtKeyOf(std::uint32_t keySymbol) {
    if (keySymbol == kPrintSymbol) return Qt::Key_Print;
    if (keySymbol >= kF1Symbol && keySymbol < kF1Symbol + kFunctionKeys) return Qt::Key_F1 + int(keySymbol - kF1Symbol);
    const char32_t codePoint = keySymbol >= 0x1000000 ? char32_t(keySymbol - 0x1000000) : char32_t(keySymbol);
    const QString character = QString::fromUcs4(&codePoint, 1).toUpper();
    return character.size() == 1 ? character.at(0).unicode() : int(codePoint);
}

// Qt words modifiers through its translations ("QShortcut" context); only the logo key is renamed.
class SuperKeyName : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        if (qstrcmp(context, "QShortcut") == 0 && qstrcmp(sourceText, "Meta") == 0) return QStringLiteral("Super");
        return {};
    }
};

}  // namespace

void nameTheLogoKeySuper(QCoreApplication& application) {
    application.installTranslator(new SuperKeyName(&application));
}

QString hotkeyText(const HotkeyChord& chord) {
    const QKeySequence sequence(QKeyCombination(chord.modifiers, Qt::Key(qtKeyOf(chord.keySymbol))));
    return sequence.toString(QKeySequence::NativeText).replace(QStringLiteral("Meta"), QStringLiteral("Super"));
}

std::optional<std::uint32_t> keySymbolOfNamedKey(const QString& name) {
    if (name == QLatin1String("Print")) return kPrintSymbol;
    if (name.size() >= 2 && name.at(0) == u'F') {
        bool number = false;
        const int index = name.mid(1).toInt(&number);
        if (number && index >= 1 && index <= kFunctionKeys && name.mid(1) == QString::number(index)) return kF1Symbol + std::uint32_t(index - 1);
    }
    return std::nullopt;
}

std::optional<QString> nameOfStandaloneKey(int qtKey) {
    if (qtKey == Qt::Key_Print) return QStringLiteral("Print");
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys) return u'F' + QString::number(qtKey - Qt::Key_F1 + 1);
    return std::nullopt;
}

bool isStandaloneKeySymbol(std::uint32_t keySymbol) {
    return keySymbol == kPrintSymbol || (keySymbol >= kF1Symbol && keySymbol < kF1Symbol + kFunctionKeys);
}

}  // namespace nuvlo::platformgui

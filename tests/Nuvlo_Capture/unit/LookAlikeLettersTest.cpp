#include <gtest/gtest.h>

#include <string>

#include "Nuvlo_Capture/Recognition/LookAlikeLetters.h"

using nuvlo::capture::LookAlikeLetters;

namespace {

struct Case {
    const char* why;
    std::string read;
    std::string settled;
};

// Readings as an engine of Russian and German (or English and Russian) gives them.
const Case kCases[] = {
    {"capitals in Cyrillic on a German line", "Größe der Datei: 12,5 МВ — Übertragung läuft…", "Größe der Datei: 12,5 MB — Übertragung läuft…"},
    {"a protocol's name in brackets", "Verbindung über (НТТР) abgelehnt", "Verbindung über (HTTP) abgelehnt"},
    {"small letters too", "Open the сору of the file", "Open the copy of the file"},
    {"Latin look-alikes on a Russian line", "Нажмите OK и подождите", "Нажмите ОК и подождите"},
    {"a Cyrillic preposition read as Latin", "Файл сохранён в папке a проекта", "Файл сохранён в папке а проекта"},
    {"a word with a letter of its own keeps its script", "Параметры ОЧТ определяют", "Параметры ОЧТ определяют"},
    {"a Latin word of its own on a Russian line", "Откройте файл config.yaml сейчас", "Откройте файл config.yaml сейчас"},
    {"a line of both scripts stays as read", "Проверка build МВ готово", "Проверка build МВ готово"},
    {"too little to tell the line's script", "ОК no", "ОК no"},
    {"figures and signs alone", "12,5 — 3/4", "12,5 — 3/4"},
    {"another script altogether", "无法连接到服务器 МВ", "无法连接到服务器 МВ"},
};

TEST(LookAlikeLetters, AWordOfLookAlikesTakesTheScriptOfItsLine) {
    for (const Case& c : kCases) EXPECT_EQ(LookAlikeLetters::settle(c.read), c.settled) << c.why;
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Nuvlo_Capture/Recognition/FunctionWords.h"
#include "Nuvlo_Capture/Recognition/LatinLetters.h"
#include "Nuvlo_Capture/Recognition/ScriptLanguages.h"

using nuvlo::capture::FunctionWords;
using nuvlo::capture::LatinLetters;
using nuvlo::capture::ScriptLanguages;

namespace {

// Screens of labels and table cells as the English data reads them (accents lost, "é" kept):
// too few of their languages' commonest words to tell the language by.
const std::string kSpanishTable = "Demasiados argumentos.\nIndice inicial\nPradera Apacible\nNueva Caledonia\nvideo AVI\n"
                                  "Reiniciar ahora\nCertificado X.509\nPrivada\nAutenticar\nEntrar\nDispositivos extraibles\n"
                                  "Argumentos desconocidos\nNombre ilegal.\nlatitud\nproyectos\nValor entero\nApellidos\ncancelar";
const std::string kCzechTable = "kvé Tadzické Anglické (Britanie)\nCyrilice (transliterovana) Nejlepii Gsili Povolit akceleratory scéna\n"
                                "Zdroj vstupu Rajchlova 975.12 2026-08-18\nDokument vytisknout Hargas 674.86 2017-03-21\n"
                                "velmi silné auditor 673.65 2018-10-07\nOkraj ikony katétr 735.49 2025-04-15\n(uvaznuti zamkii?) ferrarsky";
const std::string kFrenchLabels = "Paramétres avancés\nEnregistrer sous\nTélécharger la piece jointe\nMot de passe oublié\n"
                                  "Afficher les détails\nCréer un nouveau dossier\nSupprimer la sélection\nFermer la fenétre\nImprimer\nQuitter";
const std::string kItalianLabels = "Impostazioni avanzate\nSalva con nome\nScarica allegato\nPassword dimenticata\nMostra dettagli\n"
                                   "Crea una nuova cartella\nElimina selezione\nChiudi finestra\nStampa\nEsci";
const std::string kPortugueseLabels = "Configuracoes avancadas\nSalvar como\nBaixar anexo\nEsqueceu a senha\nMostrar detalhes\n"
                                      "Criar uma nova pasta\nExcluir selecao\nFechar janela\nImprimir\nSair";
// Dutch, which the letters' table lacks: its letters are near German's, its few common words not.
const std::string kDutchLabels = "Brunswick\nopvragen van bestandsstatus is mislukt\nOnder andere vensters houden\nBoekarest\n"
                                 "Openen\nTekstrichting: Rechts-naar-links of Links-naar-rechts\nEstisch (VS)\nVergrendelingsscherm";
const std::string kEnglishLabels = "Advanced settings\nSave as\nDownload attachment\nForgot password\nShow details\n"
                                   "Create a new folder\nDelete selection\nClose window\nPrint\nQuit";
const std::string kEnglishCode = "if (stabs.isEmpty() && ngundi > 4) {\nchepya->elements(mosimo, 997);\n}\n"
                                 "if (clientcert.isEmpty() && encourage > 18) {\nreturn config->readSettings(path, 200);\n"
                                 "void MainWindow::updateToolbar() {\nint readConfig(const char* path) {";
// An English page naming a few places and dishes in their own letters.
const std::string kEnglishWithNames = "The café near the Musée d'Orsay serves crêpes and a purée of the day.\n"
                                      "Our résumé of the trip to Córdoba and Málaga is attached for the whole team to read.";
const std::string kNumbers = "12 345,67\n2024-05-01 14:32\n99.5 %\n#A3F2C1\n975.12 2026-08-18\n674.86 2017-03-21";

}  // namespace

// The fixtures hold too few function words to tell their language: the letters must.
TEST(LatinLetters, FixturesHoldTooFewCommonWordsToTellTheLanguage) {
    for (const std::string* text : {&kSpanishTable, &kCzechTable, &kFrenchLabels, &kItalianLabels}) {
        EXPECT_EQ(FunctionWords::plainLanguage(*text), "") << *text;
    }
}

// Letters name a language only where they point plainly to one, never English, code, names or
// numbers, and never a language near the text's own (Spanish for Portuguese, German for Dutch).
TEST(LatinLetters, NameTheLanguageTheLettersPointPlainlyTo) {
    struct Case {
        const std::string* readInEnglish;
        const char* language;
    };
    for (const Case& c : std::vector<Case>{
             {&kSpanishTable, "spa"},
             {&kCzechTable, "ces"},
             {&kFrenchLabels, "fra"},
             {&kItalianLabels, "ita"},
             {&kPortugueseLabels, ""},
             {&kDutchLabels, ""},
             {&kEnglishLabels, ""},
             {&kEnglishCode, ""},
             {&kEnglishWithNames, ""},
             {&kNumbers, ""},
         }) {
        EXPECT_EQ(LatinLetters::plainLanguage(*c.readInEnglish), c.language) << *c.readInEnglish;
    }
    // Two labels tell nothing.
    EXPECT_EQ(LatinLetters::plainLanguage("auto chama = tr(\"Catégorie :\");\nauto interpreting = tr(\"Bréda\");"), "");
}

// Where a Latin page's commonest words are too few, the language offered is the one its letters
// point to, unless its data is installed.
TEST(ScriptLanguages, OffersTheLatinLanguageTheLettersPointTo) {
    const std::vector<std::string> english{"eng", "osd"};
    struct Case {
        const std::string* read;
        std::vector<std::string> installed;
        const char* missing;
    };
    for (const Case& c : std::vector<Case>{
             {&kSpanishTable, english, "spa"},
             {&kCzechTable, english, "ces"},
             {&kFrenchLabels, english, "fra"},
             {&kFrenchLabels, {"eng", "fra", "osd"}, ""},
             {&kEnglishCode, english, ""},
             {&kNumbers, english, ""},
         }) {
        EXPECT_EQ(ScriptLanguages::missingFor("Latin", *c.read, c.installed, {"eng"}), c.missing) << *c.read;
    }
}

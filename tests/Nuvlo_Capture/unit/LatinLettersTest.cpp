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
// The first messages of five of Debian's Slovak and Czech gettext catalogues (apt, dpkg, glib20,
// gtk30, coreutils), up to some 200 letters each, as the English data reads them: the two
// languages share most stems, so their letters alone tell them apart from every other language,
// but only the likelier letters or the few commonest words they do not share tell one from the
// other.
struct CatalogueSample {
    const char* catalogue;
    std::string readInEnglish;
};
const std::vector<CatalogueSample> kSlovakCatalogues{
    {"apt", "Kandidat:\nNainstalovana verzia:\nChybajucich:\nZmiesanych virtualnych balikov:\nNormalnych balikov:\n"
            "Cisto virtualnych balikov:\nJednoduchych virtualnych balikov:\nTabulka verzii:\nHotovo\n[Nie je kandidatska verzia]\n"
            "[Prebieha spracovanie]"},
    {"dpkg", "ocakavané spustace (triggers-pending) balikov, ktoré nemozno vyriesit:\nKonfiguracny subor v systéme neexistuje.\n"
             "Instaluje sa novy konfiguracny subor podla vasej poziadavky.\n"
             "Ladiace volby he mozné kombinovat pomocou logického suctu po bitoch.\nPamatajte, ze vyznamy a hodnoty sa mozu casin zmenit."},
    {"glib20", "PRIKAZ (volitelny) prikaz na vysvetlenie\nSUBOR elf subor (binarny subor alebo zdielana kniznica)\n"
               "SUBOR Subor vo formate elf (binarny subor alebo zdielana kniznica)\nalebo prelozeny subor zdrojov\n"
               "KLUC (volitelny) kluc vo vnutri schémy"},
    {"gtk30", "Hodnota nemoze byt prevedena na hodnotu typu pre atribut\nnie je platna hodnota atributu\nnie je platny typ atributu\n"
              "nie je platna hodnota pre atribut\n.\n.\n%1 na %2\n∶\n/ dostupnych\nIdentifikator uz existuje v zozname zaloziek"},
    {"coreutils", "b vytvorit blokovy specialny subor (s buferom)\nc, u vytvorit znakovy specialny subor (bez bufera)\n"
                  "p vytvorit ruru (FIFO)\n# pouzivatelov= u\n"
                  "Ako specialny pripad, cp tvori zalozné kopie ZDROJa, pokial su zadané volby\n"
                  "force a backup a ZDROJ a CIEL su rovnakym menom pre existujuci bezny subor."},
};
const std::vector<CatalogueSample> kCzechCatalogues{
    {"apt", "Kandidat:\nInstalovana verze:\nChybejicich:\nSmisenych virtualnich baliku:\nNormalnich baliku:\n"
            "Ciste virtualnich baliku:\nJednoduchych virtualnich baliku:\nTabulka verzi:\nHotovo\n[Nainstalovany]\n"
            "[Neni kandidatska verze]"},
    {"dpkg", "nevyrizené spoustece, které se nemusi podarit zpracovat:\nKonfiguracni soubor na tomto systému neexistuje.\n"
             "Podle vaseho pozadavku se instaluje novy.\nAktualne povolené volby:\n"
             "Ladici volby se daji kombinovat pomoci bitového nebo.\nPoznamenejme, ze hodnoty a jejich vyznam se muze menit."},
    {"glib20", "PRIKAZ (Volitelny) prikaz, ktery ma byt popsan\nSOUBOR Soubor ve formatu elf (spustitelny nebo sdilena knihovna)\n"
               "SOUBOR Soubor ve formatu elf (spustitelny nebo sdilena knihovna)\nnebo prelozeny soubor prostredku"},
    {"gtk30", "nemohlo byt prevedeno na hodnotu typu atributu\nneni platnym nazvem atributu\nneni platnym typem atributu\n"
              "neni platnou hodnotou atributu\n.\n.\n%1 na %2\n∶\nDostupny /\nse jiz v seznamu zalozek nachazi\n"
              "se v seznamu zalozek nenachazi"},
    {"coreutils", "POCET s predponou 0x nebo 0X je sestnactkové cislo a smi mit nasobnou priponu:\nb 512\nKB 1000\nK 1024\n"
                  "MB 1000*1000\nM 1024*1024\na tak dale pro G, T, P, E, Z, Y.\n"
                  "Téz lze pouzit binarni predpony: KiB=K, MiB=M a tak dale.\nTYP je tvoren z jedné nebo vice techto moznosti:\n"
                  "a nazvy znaku, nejvyssi bit je ignorovan\nc tisknutelné znaky nebo kody znaku se zpetnym lomitkem"},
};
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

// A single line, too short to name a language plainly, still ranks its own language first among
// those that share its few commonest words ("se", "un", "con"): Spanish, French, Italian,
// Portuguese and Czech all write "se". A code the table lacks comes last; an empty text keeps the
// order.
TEST(LatinLetters, RankALinesLanguageFirstAmongThoseSharingItsCommonestWords) {
    const std::vector<std::string> sharing{"ces", "fra", "ita", "por", "spa"};
    struct Case {
        const char* readInEnglish;
        const char* first;
    };
    for (const Case& c : std::vector<Case>{
             {"respuesta de servidor invalida; se esperaba servicio, se obtuvo un flush packet", "spa"},
             {"Le fichier ne se trouve pas dans le dossier indiqué", "fra"},
             {"Il file non si trova nella cartella indicata, se esiste", "ita"},
             {"Soubor se nepodarilo najit ve slozce", "ces"},
         }) {
        EXPECT_EQ(LatinLetters::ranked(c.readInEnglish, sharing).front(), c.first) << c.readInEnglish;
    }
    EXPECT_EQ(LatinLetters::ranked("", sharing), sharing);
    EXPECT_EQ(LatinLetters::ranked("se esperaba servicio", {"jpn", "spa"}), (std::vector<std::string>{"spa", "jpn"}));
}

// Slovak is named Slovak, never Czech, and Czech stays Czech. The Slovak dpkg sample names none:
// more of its commonest words are Polish's ("sa", "ze", "po") than Slovak's.
TEST(LatinLetters, TellSlovakFromCzech) {
    for (const auto& [samples, language] : {std::pair{&kSlovakCatalogues, "slk"}, std::pair{&kCzechCatalogues, "ces"}}) {
        for (const CatalogueSample& sample : *samples) {
            const std::string expected = language == std::string("slk") && sample.catalogue == std::string("dpkg") ? "" : language;
            EXPECT_EQ(LatinLetters::plainLanguage(sample.readInEnglish), expected) << language << " " << sample.catalogue;
        }
    }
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
             {&kSlovakCatalogues[0].readInEnglish, english, "slk"},
             {&kSlovakCatalogues[0].readInEnglish, {"eng", "slk", "osd"}, ""},
             {&kCzechCatalogues[0].readInEnglish, english, "ces"},
             {&kEnglishCode, english, ""},
             {&kNumbers, english, ""},
         }) {
        EXPECT_EQ(ScriptLanguages::missingFor("Latin", *c.read, c.installed, {"eng"}), c.missing) << *c.read;
    }
    // Slovak's data, once installed, reads Latin text, and its package is the one offered.
    EXPECT_EQ(ScriptLanguages::installedFor("Latin", {"eng", "slk"}, {"eng"}), "eng+slk");
    EXPECT_EQ(ScriptLanguages::packageOf("slk"), "tesseract-ocr-slk");
}

/*
 * Reads a module graph from the text file at NUVLO_MODULE_GRAPH and checks the sources under src
 * against it. A quoted include is judged by its first path segment, which must name a module
 * reachable from the including one; an angle-bracket include goes through libraryRuleBroken, which
 * asks qtLibraryOf where the header belongs. The two tests that walk the tree each read the graph
 * afresh, and a third pins the library rules with fixed inputs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Every #include of every module must respect the layering that cmake/NuvloModules.cmake writes
// down: a module includes only itself and the modules it depends on (directly or through them),
// and only the libraries its kind allows.

namespace {

namespace fs = std::filesystem;

// `kind` selects the library rules: "core" and "qt" are restricted in libraryRuleBroken, while any
// other value may use every Qt library. `dependencies` holds the direct ones only; reachable()
// follows the rest.
struct Module {
    std::string kind;
    std::vector<std::string> dependencies;
};

// Each line is a name, a kind and then any number of dependencies, separated by blanks: "A qt B C"
// gives A the kind "qt" and the dependencies B and C. Blank lines are skipped, and a repeated name
// keeps its last line. A file that cannot be opened gives an empty graph, which is why the callers
// assert that it is not empty.
std::map<std::string, Module> readModuleGraph() {
    std::map<std::string, Module> graph;
    std::ifstream file(NUVLO_MODULE_GRAPH);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string name;
        Module module;
        words >> name >> module.kind;
        for (std::string dependency; words >> dependency;) module.dependencies.push_back(dependency);
        if (!name.empty()) graph[name] = module;
    }
    return graph;
}

// Walks the graph from `from`, which is itself part of the result, so a module may include its own
// headers. With A depending on B and B on C, the answer for A is {A, B, C}.
std::set<std::string> reachable(const std::map<std::string, Module>& graph, const std::string& from) {
    std::set<std::string> seen{from};
    std::vector<std::string> pending{from};
    while (!pending.empty()) {
        const std::string current = pending.back();
        pending.pop_back();
        const auto found = graph.find(current);
        if (found == graph.end()) continue;
        for (const auto& dependency : found->second.dependencies) {
            // A name is queued only the first time it is seen, so a cycle in the graph still ends
            // the walk.
            if (seen.insert(dependency).second) pending.push_back(dependency);
        }
    }
    return seen;
}

// The Qt library a header belongs to ("QtGui" for <QImage> or <QtGui/QImage>), "QCoro" for
// QCoro's headers, "" for anything else.
std::string qtLibraryOf(const std::string& header) {
    // Tested before the general "Q" case, as QCoro's headers start with the same letter.
    if (header.starts_with("QCoro") || header.starts_with("qcoro")) return "QCoro";
    if (header.starts_with("Qt") && header.find('/') != std::string::npos) return header.substr(0, header.find('/'));
    if (!header.starts_with("Q")) return "";
    // A bare header such as <QImage> does not name its library, so the installed header folders
    // are searched for it. A library absent from this list yields "", which libraryRuleBroken
    // takes as not being Qt.
    for (const char* library : {"QtCore", "QtGui", "QtWidgets", "QtNetwork", "QtWebSockets", "QtDBus", "QtConcurrent",
                                "QtSvg", "QtTest", "QtWebEngineWidgets", "QtWebEngineCore", "QtWebChannel"}) {
        if (fs::exists(fs::path(NUVLO_QT_HEADER_ROOT) / library / header)) return library;
    }
    return "";
}

// Why `header` may not be included by a module of `kind`, or "" when it may.
std::string libraryRuleBroken(const std::string& kind, const std::string& module, const std::string& header) {
    // Checked ahead of the Qt rules because these headers belong to no Qt library and would
    // otherwise be let through by the empty answer below. The exception goes by module name, not
    // by kind.
    const bool displayServer = header.starts_with("xcb/") || header.starts_with("X11/") || header.starts_with("wayland-");
    if (displayServer && module != "PlatformGui") return "only PlatformGui talks to the display server";
    const std::string qt = qtLibraryOf(header);
    if (qt.empty()) return "";
    if (kind == "core") return "a core module uses no Qt";
    static const std::set<std::string> guiOnly{"QtGui", "QtWidgets", "QtSvg", "QtWebEngineWidgets", "QtWebEngineCore",
                                               "QtWebChannel"};
    if (kind == "qt" && guiOnly.contains(qt)) return "a non-GUI module uses no " + qt;
    return "";
}

TEST(Layering, EveryModuleFolderIsListedAndDeclared) {
    const auto graph = readModuleGraph();
    ASSERT_FALSE(graph.empty()) << "no module graph at " << NUVLO_MODULE_GRAPH;
    for (const auto& entry : fs::directory_iterator(fs::path(NUVLO_SOURCE_DIR) / "src")) {
        if (!entry.is_directory()) continue;
        EXPECT_TRUE(graph.contains(entry.path().filename().string()))
            << entry.path().filename() << " is not a module of cmake/NuvloModules.cmake (or has no CMakeLists.txt)";
    }
}

TEST(Layering, IncludesFollowTheDeclaredDependencies) {
    const auto graph = readModuleGraph();
    ASSERT_FALSE(graph.empty());
    // Group 1 is the opening delimiter, which decides the rule to apply, and group 2 is the path
    // between the delimiters.
    const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<std::string> violations;
    std::size_t filesRead = 0;
    for (const auto& [name, module] : graph) {
        const auto allowed = reachable(graph, name);
        // The iterator throws when a listed module has no folder under src, so a stale entry in
        // the graph fails the test as well.
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(NUVLO_SOURCE_DIR) / "src" / name)) {
            const auto extension = entry.path().extension();
            if (extension != ".h" && extension != ".cpp") continue;
            ++filesRead;
            std::ifstream file(entry.path());
            std::string line;
            for (int number = 1; std::getline(file, line); ++number) {
                std::smatch match;
                if (!std::regex_search(line, match, includeLine)) continue;
                const std::string header = match[2];
                const std::string where = fs::relative(entry.path(), NUVLO_SOURCE_DIR).string() + ":" +
                                          std::to_string(number) + " includes " + header + ": ";
                // "Platform/Network/X.h" gives "Platform". A path without a slash is kept whole
                // and, unless it equals a module's name, is not checked.
                const std::string firstSegment = header.substr(0, header.find('/'));
                if (match[1] == "\"" && graph.contains(firstSegment) && !allowed.contains(firstSegment)) {
                    violations.push_back(where + name + " does not depend on " + firstSegment);
                }
                if (match[1] == "<") {
                    const std::string broken = libraryRuleBroken(module.kind, name, header);
                    if (!broken.empty()) violations.push_back(where + broken);
                }
            }
        }
    }
    // Guards against passing on an almost empty scan, where no violation could have been found.
    EXPECT_GT(filesRead, 100u);
    std::string report;
    for (const auto& violation : violations) report += "\n  " + violation;
    EXPECT_TRUE(violations.empty()) << violations.size() << " include(s) break the layering:" << report;
}

TEST(Layering, TheRulesThemselves) {
    EXPECT_EQ(libraryRuleBroken("core", "NuvloCore", "QString"), "a core module uses no Qt");
    EXPECT_EQ(libraryRuleBroken("core", "NuvloCore", "boost/json.hpp"), "");
    EXPECT_EQ(libraryRuleBroken("qt", "NuvloStore", "QNetworkReply"), "");
    EXPECT_EQ(libraryRuleBroken("qt", "NuvloStore", "QCoroTask"), "");
    EXPECT_EQ(libraryRuleBroken("qt", "NuvloStore", "QImage"), "a non-GUI module uses no QtGui");
    EXPECT_EQ(libraryRuleBroken("qt", "Platform", "QtWidgets/QWidget"), "a non-GUI module uses no QtWidgets");
    EXPECT_EQ(libraryRuleBroken("gui", "OrvaneUI", "QWidget"), "");
    EXPECT_EQ(libraryRuleBroken("gui", "OrvaneUI", "xcb/xcb.h"), "only PlatformGui talks to the display server");
    EXPECT_EQ(libraryRuleBroken("gui", "PlatformGui", "xcb/xcb.h"), "");
}

}  // namespace

// The shape of src/: every folder includes only itself and the layers its CMakeLists names,
// the layers form no circle, and no two source files include each other, directly or
// through others (a header and its .cpp count as one unit).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Two directed graphs are built from text on disk and tested: folder to folder from the layers
// file, and unit to unit from the quoted includes found under src/. The folder test checks each
// include against the layer graph, while both circle tests hand their graph to the same
// depth-first search. Each test reads its input afresh, so the tests share no state and can run in
// any order.
const fs::path kSrc = fs::path(HARUNOKI_TESTS_DIR) / ".." / "src";

using Graph = std::map<std::string, std::set<std::string>>;

// layers.txt: "folder: dep dep ...".
Graph ReadLayers() {
    Graph layers;
    std::ifstream in(HARUNOKI_LAYERS_FILE);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream deps(line.substr(colon + 1));
        // operator[] creates the entry even when nothing follows the colon, so a folder with no
        // dependencies still counts as a layer. A folder listed twice gets the union of its lists.
        auto& set = layers[line.substr(0, colon)];
        for (std::string d; deps >> d;) set.insert(d);
    }
    return layers;
}

struct Include {
    fs::path file;       // relative to src/
    std::string target;  // "folder/name.h"
};

std::vector<Include> ReadIncludes() {
    // Matches only quoted paths of exactly one folder and a .h name; system headers and includes
    // without a folder are passed over.
    static const std::regex kInclude(R"re(^\s*#\s*include\s+"([a-z0-9_]+/[A-Za-z0-9_]+\.h)")re");
    std::vector<Include> out;
    for (const auto& e : fs::recursive_directory_iterator(kSrc)) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(e.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, kInclude)) out.push_back({fs::relative(e.path(), kSrc), m[1]});
    }
    return out;
}

std::string Folder(const fs::path& rel) { return rel.begin()->string(); }
// Drops the extension, so "memory/memory.h" and "memory/memory.cpp" both become "memory/memory".
std::string Unit(const fs::path& rel) { return (rel.parent_path() / rel.stem()).generic_string(); }

// One circle of the graph as "a -> b -> a", or "" when there is none.
std::string FindCircle(const Graph& g) {
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::string found;
    std::function<bool(const std::string&)> visit = [&](const std::string& n) {
        state[n] = 1;
        path.push_back(n);
        // A node that is only ever a target has no key of its own in g, so it is looked up with
        // find and treated as having no edges.
        if (auto it = g.find(n); it != g.end()) {
            for (const auto& next : it->second) {
                if (state[next] == 1) {
                    // Cuts off the path that led into the circle: with path a, b, c and an edge
                    // from c to b, the result is "b -> c -> b".
                    auto start = std::find(path.begin(), path.end(), next);
                    for (auto p = start; p != path.end(); ++p) found += *p + " -> ";
                    found += next;
                    return true;
                }
                if (state[next] == 0 && visit(next)) return true;
            }
        }
        path.pop_back();
        // A finished node cannot reach a circle, so later visits skip it and each node is expanded
        // once.
        state[n] = 2;
        return false;
    };
    for (const auto& [n, _] : g)
        if (state[n] == 0 && visit(n)) return found;
    return "";
}

TEST(Layers, EveryFolderIsALayer) {
    const Graph layers = ReadLayers();
    ASSERT_FALSE(layers.empty()) << "no layers in " << HARUNOKI_LAYERS_FILE;
    for (const auto& e : fs::directory_iterator(kSrc)) {
        if (e.is_directory()) {
            EXPECT_TRUE(layers.count(e.path().filename().string())) << e.path();
        }
    }
}

TEST(Layers, FoldersIncludeOnlyTheLayersTheyName) {
    const Graph layers = ReadLayers();
    for (const Include& inc : ReadIncludes()) {
        // A path with a single component lies directly in src/ and belongs to no layer, so it may
        // include any folder.
        if (inc.file.begin() == std::prev(inc.file.end())) continue;  // main.cpp and the like
        const std::string from = Folder(inc.file);
        const std::string to = Folder(fs::path(inc.target));
        if (from == to) continue;
        const auto it = layers.find(from);
        EXPECT_TRUE(it != layers.end() && it->second.count(to))
            << inc.file.generic_string() << " includes " << inc.target << ", but layer " << from << " does not name "
            << to;
    }
}

TEST(Layers, LayersFormNoCircle) {
    const std::string circle = FindCircle(ReadLayers());
    EXPECT_EQ(circle, "") << "layers in a circle: " << circle;
}

TEST(Layers, SourceFilesFormNoCircle) {
    Graph units;
    for (const Include& inc : ReadIncludes()) {
        const std::string from = Unit(inc.file);
        const std::string to = Unit(fs::path(inc.target));
        // A .cpp including its own header would otherwise be an edge from a unit to itself, which
        // FindCircle reports as a circle.
        if (from != to) units[from].insert(to);
    }
    const std::string circle = FindCircle(units);
    EXPECT_EQ(circle, "") << "source files in a circle: " << circle;
}

}  // namespace

// One load of one file in a process of its own, for comparing whole processes: what a program that
// opens a document pays, start-up, reading, decoding, parsing and exit included.
//
//   xml_load ours FILE              XmlDocument::load (UTF-8 or code page to UTF-16, then the index)
//   xml_load pugi FILE              pugi::xml_document::load_file, default options
//   xml_load compare RUNS FILE...   both engines on each file, each load in a fresh process of
//                                   this program, RUNS times; prints the medians
//
// Exit status: 0 loaded well-formed (or compared), 1 not, 2 wrong usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pugixml.hpp>
#include <vector>

#include "bench/load/WholeProcess.h"
#include "xml/XmlDocument.h"

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "compare") == 0) {
        std::vector<LoadedFile> files;
        for (int k = 3; k < argc; ++k) files.push_back({std::filesystem::path(argv[k]).stem().string(), argv[k]});
        return compareWholeProcesses(files, std::atoi(argv[2]), std::filesystem::read_symlink("/proc/self/exe"));
    }
    if (argc != 3 || (std::strcmp(argv[1], "ours") != 0 && std::strcmp(argv[1], "pugi") != 0)) {
        std::fprintf(stderr, "usage: xml_load ours|pugi FILE\n       xml_load compare RUNS FILE...\n");
        return 2;
    }
    const std::filesystem::path path(argv[2]);
    if (std::strcmp(argv[1], "ours") == 0) {
        XmlDocument doc;
        return doc.load(path.u16string()) ? 0 : 1;
    }
    pugi::xml_document doc;
    return doc.load_file(path.c_str()) ? 0 : 1;
}

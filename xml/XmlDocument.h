// A whole XML document held as one UTF-16 string with an index of its elements.
// Nothing is split into nodes: names, attributes and content are read from the text at the
// offsets the index gives, and an edit changes the text in place and shifts the offsets.
#pragma once

#include <cstdint>
#include <string>

#include "xml/ElementIndex.h"
#include "xml/FileSystem.h"

class OpenElementStack;

// Encoding flags of the file a document was read from, kept in docFlags for the next save.
enum DocumentFileFlags : uint32_t {
    FileUtf16LE = 0x01,
    // Neither mark nor declaration: the bytes were taken as UTF-8 by detection, and a save
    // writes UTF-8 again instead of the ANSI code page.
    FileUtf8Detected = 0x02,
    FileUtf8Bom = 0x04,
    // Neither mark nor declaration, and bytes that are not UTF-8: read in the ANSI code page, and
    // a save writes that again, even for a text that begins with '<'.
    FileAnsiDetected = 0x08,
    FileReading = 0x10,
    FileWriting = 0x20,
    FileUtf16BE = 0x80,
};

class XmlDocument {
public:
    XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Parsing. Rebuilds the index from text; true when the document is well-formed.
    bool parse();

    // Navigation with the cursor (parentIndex, currentIndex, childIndex, onElement).
    bool findNext(const char16_t* name);
    bool findNextChild(const char16_t* name);
    bool descend();
    void rewindToTop();
    void rewindLevel();

    // Reading; results are empty for index 0, elements with child elements, missing attributes.
    std::u16string elementText(int32_t index) const;
    // The content of the element the cursor stands on (the `text` name is taken by the field).
    std::u16string currentText() const { return elementText(currentIndex); }
    std::u16string childText() const { return elementText(childIndex); }
    std::u16string attribute(int32_t index, const char16_t* name) const;
    std::u16string childAttribute(const char16_t* name) const { return attribute(childIndex, name); }

    // Editing: replaces the content of an element without child elements, escaped.
    bool setElementText(int32_t index, const std::u16string& newText);

    // Files. path is UTF-16; report and flags may be null. files is the way to the disk.
    static bool readDocumentFile(const std::u16string& path, std::u16string& text, std::u16string* report,
                                 uint32_t* flags, FilePort& files = FileSystem::systemFiles());
    static bool writeDocumentFile(const std::u16string& path, const std::u16string& text, std::u16string* report,
                                  uint32_t* flags, FilePort& files = FileSystem::systemFiles());
    bool load(const std::u16string& path, FilePort& files = FileSystem::systemFiles());
    bool save(const std::u16string& path, FilePort& files = FileSystem::systemFiles());

    const ElementRecord& record(int32_t index) const { return elementIndex[index]; }

    std::u16string text;
    std::u16string report;
    int32_t parentIndex = 0;
    int32_t currentIndex = 0;
    int32_t childIndex = 0;
    int32_t nextFreeRecord = 0;
    int32_t onElement = 0;
    uint32_t docFlags = 0;
    ElementIndex elementIndex;

private:
    void resetPosition();
    void clearIndex();
    int32_t buildElements();
    void closeUnended(OpenElementStack& open, int32_t outermost);
    int32_t findAmongSiblings(int32_t after, int32_t under, const char16_t* name) const;
};

// Encoding names, code pages and conversion between UTF-16 and a file's encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Code page number for an encoding name; 0 (the ANSI code page) for an empty or unknown name.
unsigned codePageOf(const std::u16string& name);

struct Transcoder {
    std::u16string toEncoding;
    std::u16string fromEncoding;
    const void* data = nullptr;
    int count = 0;     // input size in input units (bytes for UTF-32 input)
    int capacity = 0;  // room in the output; 0 asks for the size only. After a call: the result.
    bool lossy = false;
};

// Converts between UTF-16 and the other side's encoding; output null computes the size only.
// Returns the output size (UTF-16 units or bytes), 0 on failure.
int convert(Transcoder& transcoder, void* output);

// The same conversions in one pass over the whole input, for whole files: nothing when the
// conversion fails. lossy (may be null) as the transcoder's.
std::optional<std::u16string> decodeFrom(const std::u16string& encoding, std::string_view bytes);
std::optional<std::string> encodeTo(const std::u16string& encoding, std::u16string_view text, bool* lossy);

// The report of a conversion that failed because the system has no converter for the encoding's
// code page ("code page N is not available on this system"); empty when it has one.
std::u16string unavailableCodePageReport(const std::u16string& encoding);

// True when the bytes up to the first zero byte (or count) are well-formed UTF-8: continuation
// bytes 80-BF only, no overlong forms, no encoded surrogates, nothing past U+10FFFF, and never
// C0, C1 or F5-FF as a lead byte.
bool isUtf8(const unsigned char* bytes, size_t count);

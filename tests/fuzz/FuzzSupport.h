#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

// Stops the run (libFuzzer then keeps the input that did it) when a property of the code
// under test does not hold.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);                      \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

namespace fuzz {

// A text as a user could type or paste it: UTF-8 up to the next "\" that is followed by
// another character ("\\" is one backslash), so seed files read as plain text.
inline QString takeText(FuzzedDataProvider& input, std::size_t maxBytes = 200)
{
    return QString::fromStdString(input.ConsumeRandomLengthString(maxBytes));
}

// A text taken as raw UTF-16 code units, so unpaired surrogates and any other code
// unit appear too.
inline QString takeRawText(FuzzedDataProvider& input, std::size_t maxBytes = 200)
{
    const std::string bytes = input.ConsumeRandomLengthString(maxBytes);
    QString text(static_cast<qsizetype>(bytes.size() / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = static_cast<unsigned char>(bytes[i + 1]);
        text[static_cast<qsizetype>(i / 2)] = QChar(static_cast<char16_t>(low | (high << 8)));
    }
    return text;
}

} // namespace fuzz

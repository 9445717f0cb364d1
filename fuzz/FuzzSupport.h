#pragma once

// What the reader targets share: the input as a file the readers can open, and the checks on the
// messages that reach standard error and the Welcome window.

#include "model/UnitTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Reports a broken property and stops, so libFuzzer saves the input as a crash.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// One file per process in memory-backed storage, rewritten for every input: the readers take file names,
// and a disk file per run would cost more than the reading.
class InputFile {
  public:
    explicit InputFile(const char* name) {
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path_ = std::string(folder) + "/varnok-fuzz-" + std::to_string(getpid()) + "-" + name;
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { unlink(path_.c_str()); }

    const std::string& write(const uint8_t* data, size_t size) {
        const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        require(file >= 0, "the input file can be created");
        size_t written = 0;
        while (written < size) {
            const ssize_t step = ::write(file, data + written, size - written);
            require(step > 0, "the input file can be written");
            written += static_cast<size_t>(step);
        }
        close(file);
        return path_;
    }

  private:
    std::string path_;
};

// Well-formed UTF-8 without control characters: the messages are printed with "%s" and shown by the GUI,
// so a NUL byte would cut them and a stray byte would show as garbage. Written apart from the readers' own
// UTF-8 handling on purpose: a check that shared it would share its faults.
inline bool isPrintableUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F) {
                return false;
            }
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// A message quotes at most the start of a word, however long the word is.
constexpr size_t MESSAGE_LIMIT = 400;

inline void requireReadableMessages(const LoadMessages& messages) {
    for (const std::string& message : messages) {
        require(message.size() <= MESSAGE_LIMIT, "a message stays short");
        require(isPrintableUtf8(message), "a message is printable UTF-8");
    }
}

inline bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

inline bool isClassicSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool isBlank(std::string_view text) {
    for (const char c : text) {
        if (!isClassicSpace(c)) {
            return false;
        }
    }
    return true;
}

// Puts every field the model reads or writes back to its constructed value, so the next run starts as
// start-up does, and frees what this run allocated, which libFuzzer's leak check counts. Building 1000
// records afresh for every input would cost more than the reading.
inline void resetToConstructed(Organisation& organisation) {
    static const Node blank;
    for (int i = 0; i < MAX_UNITS; ++i) {
        Node& record = organisation.records[i];
        if (record.childCapacity != blank.childCapacity) {
            record.children.reset(new Node*[static_cast<size_t>(blank.childCapacity)]());
            record.childCapacity = blank.childCapacity;
        } else {
            // Only the entries below childCount were ever written.
            std::fill_n(record.children.get(), record.childCount, nullptr);
        }
        record.childCount = blank.childCount;
        record.id = blank.id;
        record.parentId = blank.parentId;
        record.parent = blank.parent;
        record.sceneNode = blank.sceneNode;
        record.details.reset();
        organisation.table[i] = &record;
    }
    organisation.tree = UnitTree();
    LoadMessages().swap(organisation.messages);
}

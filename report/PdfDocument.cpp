#include "report/PdfDocument.h"

#include <hpdf_doc.h>
#include <hpdf_error.h>
#include <hpdf_fontdef.h>
#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

std::string reasonFor(HPDF_STATUS code, HPDF_STATUS detail) {
    switch (code) {
    case HPDF_FILE_OPEN_ERROR:
    case HPDF_FILE_IO_ERROR:
        return detail != HPDF_OK ? std::generic_category().message(static_cast<int>(detail)) : std::string();
    case HPDF_FAILD_TO_ALLOC_MEM:
        return "out of memory";
    default:
        return std::string();
    }
}

std::string messageFor(HPDF_STATUS code, HPDF_STATUS detail, const std::string& action) {
    std::string reason = reasonFor(code, detail);
    return reason.empty() ? action : action + ": " + reason;
}

static_assert(
    HPDF_VERSION_ID / 100 == 203,
    "compressPageContents, sharePageEntries and save use libharu 2.3's document, page, object and stream "
    "records");

// Names the filter of a content stream that holds its bytes already compressed; libharu writes this into the
// stream's dictionary, after the entries it writes itself.
HPDF_STATUS nameFlateFilter(HPDF_Dict, HPDF_Stream stream) {
    return HPDF_Stream_WriteStr(stream, "/Filter /FlateDecode\012");
}

// The document goes to the file in blocks of this size.
constexpr size_t SAVE_BLOCK_BYTES = 1 << 16;

// Writes all the bytes; a write cut short (a full disk) is a failure like any other. Returns 0 or the
// system's error number.
int writeAll(int fileDescriptor, const HPDF_BYTE* bytes, size_t size) {
    size_t written = 0;
    while (written < size) {
        const ssize_t step = ::write(fileDescriptor, bytes + written, size - written);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            return step < 0 ? errno : ENOSPC;
        }
        written += static_cast<size_t>(step);
    }
    return 0;
}

// Where libharu writes the document: its bytes are gathered into blocks for the file as they come. libharu
// would otherwise keep the whole document in its memory stream, copied in a byte at a time, and the save
// would copy it out the same way: at ten thousand pages that was about a third of the save.
struct FileBlocks {
    int fileDescriptor;
    std::vector<HPDF_BYTE> block;
    // The first failed write's error number; nothing is written after it.
    int failure = 0;

    void flush() {
        if (failure == 0) {
            failure = writeAll(fileDescriptor, block.data(), block.size());
        }
        block.clear();
    }

    // Called from within libharu, so it must not throw: the block never grows past the capacity reserved
    // for it, and what does not fit in an empty block goes to the file directly.
    static HPDF_STATUS HPDF_STDCALL write(HPDF_Stream stream, const HPDF_BYTE* bytes, HPDF_UINT size) {
        auto& file = *static_cast<FileBlocks*>(stream->attr);
        if (file.block.size() + size > file.block.capacity()) {
            file.flush();
        }
        if (size > file.block.capacity()) {
            if (file.failure == 0) {
                file.failure = writeAll(file.fileDescriptor, bytes, size);
            }
        } else {
            file.block.insert(file.block.end(), bytes, bytes + size);
        }
        // libharu's own file errors carry errno as their detail.
        return file.failure == 0
                   ? HPDF_OK
                   : HPDF_SetError(stream->error, HPDF_FILE_IO_ERROR, static_cast<HPDF_STATUS>(file.failure));
    }
};

// A page's entries as libharu builds them: names, numbers, arrays and dictionaries of those, and references
// to the document's fonts, images and graphics states.
HPDF_UINT16 classOf(const void* object) {
    return static_cast<const HPDF_Obj_Header*>(object)->obj_class & HPDF_OCLASS_ANY;
}

HPDF_DictElement elementAt(HPDF_Dict dict, HPDF_UINT index) {
    return static_cast<HPDF_DictElement>(HPDF_List_ItemAt(dict->list, index));
}

HPDF_DictElement elementNamed(HPDF_Dict dict, const char* key) {
    for (HPDF_UINT i = 0; i < dict->list->count; ++i) {
        if (std::strcmp(elementAt(dict, i)->key, key) == 0) {
            return elementAt(dict, i);
        }
    }
    return nullptr;
}

bool sameEntry(void* a, void* b) {
    if (classOf(a) != classOf(b)) {
        return false;
    }
    switch (classOf(a)) {
    case HPDF_OCLASS_PROXY:
        return static_cast<HPDF_Proxy>(a)->obj == static_cast<HPDF_Proxy>(b)->obj;
    case HPDF_OCLASS_NAME:
        return std::strcmp(static_cast<HPDF_Name>(a)->value, static_cast<HPDF_Name>(b)->value) == 0;
    case HPDF_OCLASS_REAL:
        return static_cast<HPDF_Real>(a)->value == static_cast<HPDF_Real>(b)->value;
    case HPDF_OCLASS_ARRAY: {
        HPDF_List itemsA = static_cast<HPDF_Array>(a)->list;
        HPDF_List itemsB = static_cast<HPDF_Array>(b)->list;
        if (itemsA->count != itemsB->count) {
            return false;
        }
        for (HPDF_UINT i = 0; i < itemsA->count; ++i) {
            if (!sameEntry(HPDF_List_ItemAt(itemsA, i), HPDF_List_ItemAt(itemsB, i))) {
                return false;
            }
        }
        return true;
    }
    case HPDF_OCLASS_DICT: {
        auto* dictA = static_cast<HPDF_Dict>(a);
        auto* dictB = static_cast<HPDF_Dict>(b);
        if (dictA->list->count != dictB->list->count) {
            return false;
        }
        for (HPDF_UINT i = 0; i < dictA->list->count; ++i) {
            const HPDF_DictElement elementA = elementAt(dictA, i);
            const HPDF_DictElement elementB = elementAt(dictB, i);
            if (std::strcmp(elementA->key, elementB->key) != 0 ||
                !sameEntry(elementA->value, elementB->value)) {
                return false;
            }
        }
        return true;
    }
    default:
        return false;
    }
}

// A direct copy of the entry, which refers to the same objects; none for a kind it does not know, or when
// libharu cannot make it.
void* copyOfEntry(HPDF_MMgr mmgr, void* entry) {
    switch (classOf(entry)) {
    case HPDF_OCLASS_PROXY:
        // Adding the object itself makes a new reference to it.
        return static_cast<HPDF_Proxy>(entry)->obj;
    case HPDF_OCLASS_NAME:
        return HPDF_Name_New(mmgr, static_cast<HPDF_Name>(entry)->value);
    case HPDF_OCLASS_REAL:
        return HPDF_Real_New(mmgr, static_cast<HPDF_Real>(entry)->value);
    case HPDF_OCLASS_ARRAY: {
        HPDF_List items = static_cast<HPDF_Array>(entry)->list;
        HPDF_Array copy = HPDF_Array_New(mmgr);
        for (HPDF_UINT i = 0; copy != nullptr && i < items->count; ++i) {
            void* item = copyOfEntry(mmgr, HPDF_List_ItemAt(items, i));
            if (item == nullptr || HPDF_Array_Add(copy, item) != HPDF_OK) {
                HPDF_Obj_Free(mmgr, copy);
                copy = nullptr;
            }
        }
        return copy;
    }
    case HPDF_OCLASS_DICT: {
        auto* dict = static_cast<HPDF_Dict>(entry);
        HPDF_Dict copy = HPDF_Dict_New(mmgr);
        for (HPDF_UINT i = 0; copy != nullptr && i < dict->list->count; ++i) {
            const HPDF_DictElement element = elementAt(dict, i);
            void* value = copyOfEntry(mmgr, element->value);
            if (value == nullptr || HPDF_Dict_Add(copy, element->key, value) != HPDF_OK) {
                HPDF_Obj_Free(mmgr, copy);
                copy = nullptr;
            }
        }
        return copy;
    }
    default:
        return nullptr;
    }
}

} // namespace

PdfError::PdfError(HPDF_STATUS code, HPDF_STATUS detail, const std::string& action)
    : std::runtime_error(messageFor(code, detail, action)), errorCode(code), errorDetail(detail) {}

void HPDF_STDCALL PdfDocument::recordError(HPDF_STATUS code, HPDF_STATUS detail, void* user) {
    // The first error of a failed call is its cause; later ones are consequences.
    RecordedError& recorded = static_cast<PdfDocument*>(user)->lastError;
    if (recorded.code == HPDF_OK) {
        recorded.code = code;
        recorded.detail = detail;
    }
}

// One zlib stream for every page of the document, reset between pages, and buffers that keep their
// capacity: a page's contents are a few kilobytes.
struct PdfDocument::PageDeflater {
    z_stream stream{};
    bool started = false;
    std::vector<HPDF_BYTE> contents;
    std::vector<HPDF_BYTE> compressed;

    PageDeflater() = default;
    PageDeflater(const PageDeflater&) = delete;
    PageDeflater& operator=(const PageDeflater&) = delete;
    ~PageDeflater() {
        if (started) {
            deflateEnd(&stream);
        }
    }

    // The level libharu compresses with, so the file is the same as if libharu had done it.
    bool compress() {
        if (!started) {
            started = deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK;
            if (!started) {
                return false;
            }
        } else if (deflateReset(&stream) != Z_OK) {
            return false;
        }
        compressed.resize(deflateBound(&stream, static_cast<uLong>(contents.size())));
        stream.next_in = contents.data();
        stream.avail_in = static_cast<uInt>(contents.size());
        stream.next_out = compressed.data();
        stream.avail_out = static_cast<uInt>(compressed.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
            return false;
        }
        compressed.resize(stream.total_out);
        return true;
    }
};

PdfDocument::PdfDocument() {
    doc = HPDF_New(recordError, this);
    if (doc == nullptr) {
        throw PdfError(lastError.code != HPDF_OK ? lastError.code : HPDF_FAILD_TO_ALLOC_MEM, lastError.detail,
                       "cannot create a PDF document");
    }
    try {
        check(HPDF_SetCompressionMode(doc, HPDF_COMP_ALL), "cannot enable compression");
    } catch (...) {
        HPDF_Free(doc);
        throw;
    }
}

PdfDocument::~PdfDocument() {
    HPDF_Free(doc);
}

void PdfDocument::check(HPDF_STATUS status, const std::string& action) {
    if (status == HPDF_OK && lastError.code == HPDF_OK) {
        return;
    }
    // libharu returns its error code as the status, but some calls clear the document's error before
    // returning, so the handler's record is the one to trust.
    RecordedError cause = lastError;
    if (cause.code == HPDF_OK) {
        cause.code = status;
    }
    lastError = {};
    HPDF_ResetError(doc);
    throw PdfError(cause.code, cause.detail, action);
}

template <typename Handle> Handle PdfDocument::checkHandle(Handle handle, const std::string& action) {
    check(handle == nullptr && lastError.code == HPDF_OK ? HPDF_INVALID_OBJECT : HPDF_OK, action);
    return handle;
}

PdfFont PdfDocument::loadTrueTypeFont(const std::string& path, float size) {
    const std::string action = "cannot load the font " + path;
    if (utf8Encoder == nullptr) {
        check(HPDF_UseUTFEncodings(doc), action);
        utf8Encoder = checkHandle(HPDF_GetEncoder(doc, "UTF-8"), action);
    }
    const char* name = checkHandle(HPDF_LoadTTFontFromFile(doc, path.c_str(), HPDF_TRUE), action);
    HPDF_Font handle = checkHandle(HPDF_GetFont(doc, name, "UTF-8"), action);
    HPDF_FontDef definition = checkHandle(HPDF_GetFontDef(doc, name), action);
    return PdfFont{handle, definition, size};
}

PdfImage PdfDocument::loadImage(const RgbImage& pixels) {
    const std::string action = "cannot load an image";
    const auto width = static_cast<HPDF_UINT>(pixels.width);
    const auto height = static_cast<HPDF_UINT>(pixels.height);
    const size_t count = static_cast<size_t>(width) * height;
    // libharu reads as many bytes as the size says, whatever the buffer holds.
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.rgb.size() != count * 3 ||
        (!pixels.alpha.empty() && pixels.alpha.size() != count)) {
        throw PdfError(HPDF_INVALID_IMAGE, HPDF_OK, action + ": the pixels do not match the size");
    }
    HPDF_Image image = checkHandle(
        HPDF_LoadRawImageFromMem(doc, pixels.rgb.data(), width, height, HPDF_CS_DEVICE_RGB, 8), action);
    if (!pixels.alpha.empty()) {
        HPDF_Image mask = checkHandle(
            HPDF_LoadRawImageFromMem(doc, pixels.alpha.data(), width, height, HPDF_CS_DEVICE_GRAY, 8),
            action);
        check(HPDF_Image_AddSMask(image, mask), action);
    }
    return PdfImage{image, static_cast<float>(pixels.width), static_cast<float>(pixels.height)};
}

void PdfDocument::startPage(float width, float height) {
    page = checkHandle(HPDF_AddPage(doc), "cannot start a page");
    ++pages;
    check(HPDF_Page_SetWidth(page, width), "cannot set the page width");
    check(HPDF_Page_SetHeight(page, height), "cannot set the page height");
}

void PdfDocument::endPage() {
    // libharu keeps pages open until the document is saved; closing one means its text objects and
    // paths are finished.
    check(page != nullptr && HPDF_Page_GetGMode(page) != HPDF_GMODE_PAGE_DESCRIPTION ? HPDF_PAGE_INVALID_GMODE
                                                                                     : HPDF_OK,
          "cannot end a page with an open text object or path");
    compressPageContents();
    sharePageEntries();
    page = nullptr;
}

void PdfDocument::sharePageEntries() {
    // libharu gives every page resources and a media box of its own, and a long report's pages all name the
    // same font, logo and graphics state on pages of one size. Written once and referred to by each page,
    // they spare the save and the release of the document a dozen objects a page.
    if (page == nullptr) {
        return;
    }
    const std::string action = "cannot share a page's entries";
    for (SharedEntry& entry : sharedEntries) {
        HPDF_DictElement element = elementNamed(page, entry.key);
        if (element == nullptr || classOf(element->value) == HPDF_OCLASS_PROXY) {
            continue;
        }
        if (entry.object == nullptr) {
            void* copy = copyOfEntry(doc->mmgr, element->value);
            if (copy == nullptr) {
                continue;
            }
            check(HPDF_Xref_Add(doc->xref, copy), action);
            entry.object = copy;
        }
        if (sameEntry(element->value, entry.object)) {
            check(HPDF_Dict_Add(page, entry.key, entry.object), action);
        }
    }
    // They lay in the resources just freed, if they were; the page is finished and names no font or image
    // again.
    auto* attributes = static_cast<HPDF_PageAttr>(page->attr);
    attributes->fonts = nullptr;
    attributes->xobjects = nullptr;
    attributes->ext_gstates = nullptr;
}

void PdfDocument::compressPageContents() {
    // libharu compresses every page's contents inside the save, one call for the whole document, which holds
    // a frame for a long report; compressed as each page ends, the work is spread over the frames that write
    // the pages. The stream then keeps its bytes as they are and its dictionary names the filter.
    if (page == nullptr) {
        return;
    }
    HPDF_Dict contents = static_cast<HPDF_PageAttr>(page->attr)->contents;
    if (contents == nullptr || contents->filter != HPDF_STREAM_FILTER_FLATE_DECODE ||
        contents->write_fn != nullptr) {
        return;
    }
    if (!deflater) {
        deflater = std::make_unique<PageDeflater>();
    }
    const std::string action = "cannot compress a page";
    HPDF_Stream stream = contents->stream;
    deflater->contents.resize(HPDF_Stream_Size(stream));
    const auto wanted = static_cast<HPDF_UINT>(deflater->contents.size());
    check(HPDF_Stream_Seek(stream, 0, HPDF_SEEK_SET), action);
    if (wanted > 0) {
        HPDF_UINT size = wanted;
        checkRead(HPDF_Stream_Read(stream, deflater->contents.data(), &size), size, wanted, action);
    }
    if (!deflater->compress()) {
        throw PdfError(HPDF_ZLIB_ERROR, 0, action);
    }
    HPDF_MemStream_FreeData(stream);
    check(HPDF_Stream_Write(stream, deflater->compressed.data(),
                            static_cast<HPDF_UINT>(deflater->compressed.size())),
          action);
    contents->filter = HPDF_STREAM_FILTER_NONE;
    contents->write_fn = nameFlateFilter;
}

void PdfDocument::setFillAlpha(float alpha) {
    HPDF_ExtGState state = nullptr;
    for (const auto& [stateAlpha, stateHandle] : fillAlphaStates) {
        if (stateAlpha == alpha) {
            state = stateHandle;
        }
    }
    if (state == nullptr) {
        state = checkHandle(HPDF_CreateExtGState(doc), "cannot create a graphics state");
        check(HPDF_ExtGState_SetAlphaFill(state, alpha), "cannot set the fill alpha");
        fillAlphaStates.emplace_back(alpha, state);
    }
    check(HPDF_Page_SetExtGState(page, state), "cannot set the fill alpha");
}

void PdfDocument::drawImage(const PdfImage& image, float x, float y) {
    check(HPDF_Page_DrawImage(page, image.handle, x, y, image.width, image.height), "cannot draw the image");
}

void PdfDocument::setTextFont(const PdfFont& font) {
    check(HPDF_Page_SetFontAndSize(page, font.handle, font.size), "cannot set the text font");
}

void PdfDocument::moveTo(float x, float y) {
    check(HPDF_Page_MoveTo(page, x, y), "cannot start a path");
}

void PdfDocument::lineTo(float x, float y) {
    check(HPDF_Page_LineTo(page, x, y), "cannot draw a line");
}

void PdfDocument::stroke() {
    check(HPDF_Page_Stroke(page), "cannot stroke a path");
}

void PdfDocument::textStart(float x, float y) {
    check(HPDF_Page_BeginText(page), "cannot open a text object");
    check(HPDF_Page_MoveTextPos(page, x, y), "cannot place a text object");
}

void PdfDocument::showText(const std::string& utf8) {
    check(HPDF_Page_ShowText(page, utf8.c_str()), "cannot show text");
}

void PdfDocument::translateLine(float dx, float dy) {
    check(HPDF_Page_MoveTextPos(page, dx, dy), "cannot move to the next line");
}

void PdfDocument::textEnd() {
    check(HPDF_Page_EndText(page), "cannot close a text object");
}

bool PdfDocument::hasGlyph(const PdfFont& font, char32_t character) {
    // Glyph 0 is the font's "missing character" box.
    const bool found = character <= 0xFFFF &&
                       HPDF_TTFontDef_GetGlyphid(font.definition, static_cast<HPDF_UINT16>(character)) != 0;
    check(HPDF_OK, "cannot look up a glyph");
    return found;
}

int PdfDocument::characterWidth(const PdfFont& font, char32_t character) {
    const HPDF_INT width = character <= 0xFFFF
                               ? HPDF_Font_GetUnicodeWidth(font.handle, static_cast<HPDF_UNICODE>(character))
                               : 0;
    check(HPDF_OK, "cannot measure a character");
    return width;
}

void PdfDocument::addOutlineEntry(const std::string& utf8Title) {
    const std::string action = "cannot add a bookmark";
    HPDF_Outline entry =
        checkHandle(HPDF_CreateOutline(doc, nullptr, utf8Title.c_str(), utf8Encoder), action);
    HPDF_Destination destination = checkHandle(HPDF_Page_CreateDestination(page), action);
    check(HPDF_Outline_SetDestination(entry, destination), action);
}

void PdfDocument::setTitle(const std::string& title) {
    check(HPDF_SetInfoAttr(doc, HPDF_INFO_TITLE, title.c_str()), "cannot set the document title");
}

void PdfDocument::setCreator(const std::string& creator) {
    check(HPDF_SetInfoAttr(doc, HPDF_INFO_CREATOR, creator.c_str()), "cannot set the document creator");
}

void PdfDocument::setCreationDate(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    // tm_gmtoff is the zone's offset east of UTC in seconds.
    const long offsetMinutes = local.tm_gmtoff / 60;
    HPDF_Date date{};
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    date.hour = local.tm_hour;
    date.minutes = local.tm_min;
    // libharu refuses the leap second 60.
    date.seconds = std::min(local.tm_sec, 59);
    date.ind = offsetMinutes == 0 ? 'Z' : (offsetMinutes > 0 ? '+' : '-');
    date.off_hour = static_cast<HPDF_INT>(std::labs(offsetMinutes) / 60);
    date.off_minutes = static_cast<HPDF_INT>(std::labs(offsetMinutes) % 60);
    check(HPDF_SetInfoDateAttr(doc, HPDF_INFO_CREATION_DATE, date), "cannot set the creation date");
}

void PdfDocument::checkRead(HPDF_STATUS status, HPDF_UINT read, HPDF_UINT wanted, const std::string& action) {
    // The read that reaches the end of a stream says so, as an error, along with its bytes.
    if (status == HPDF_STREAM_EOF && read == wanted) {
        lastError = {};
        HPDF_ResetError(doc);
    } else {
        check(status, action);
    }
    if (read != wanted) {
        throw PdfError(HPDF_STREAM_EOF, 0, action);
    }
}

void PdfDocument::save(int fileDescriptor, const std::string& name) {
    // libharu does not check its own file writes (a full disk gives a cut-off file and success), so the
    // document goes through a stream of ours that does, with libharu's file error code and errno as detail.
    const std::string action = "cannot write " + name;
    FileBlocks file{fileDescriptor, {}, 0};
    file.block.reserve(SAVE_BLOCK_BYTES);
    HPDF_Stream stream = checkHandle(HPDF_CallbackWriter_New(doc->mmgr, FileBlocks::write, &file), action);
    // libharu saves into the stream its document record holds; ours is put there for the save only, so no
    // other stream is ever there.
    doc->stream = stream;
    const HPDF_STATUS saved = HPDF_SaveToStream(doc);
    doc->stream = nullptr;
    HPDF_Stream_Free(stream);
    file.flush();
    // A write that failed inside the save is libharu's error too; the last block's is only ours.
    check(saved, action);
    if (file.failure != 0) {
        throw PdfError(HPDF_FILE_IO_ERROR, static_cast<HPDF_STATUS>(file.failure), action);
    }
}

#include "platform/zip_archive.h"

#include "platform/loaded_library.h"

#include <zip.h>

#include <memory>

namespace orvane {

namespace {

// The ZIP writer, opened when a first archive is made.
// clang-format off
#define ORVANE_ZIP_FUNCTIONS(X) \
    X(zip_close)                \
    X(zip_discard)              \
    X(zip_error_fini)           \
    X(zip_error_init)           \
    X(zip_error_strerror)       \
    X(zip_file_add)             \
    X(zip_file_set_mtime)       \
    X(zip_get_error)            \
    X(zip_open_from_source)     \
    X(zip_set_file_compression) \
    X(zip_source_buffer)        \
    X(zip_source_buffer_create) \
    X(zip_source_close)         \
    X(zip_source_error)         \
    X(zip_source_free)          \
    X(zip_source_keep)          \
    X(zip_source_open)          \
    X(zip_source_read)
// clang-format on
struct Zip {
    ORVANE_ZIP_FUNCTIONS(ORVANE_LIBRARY_MEMBER)
};

bool resolve(void* library, Zip& table, std::string& why) {
    ORVANE_ZIP_FUNCTIONS(ORVANE_LIBRARY_RESOLVE)
    return true;
}

struct Loaded {
    Zip table;
    std::string why;
};

const Loaded& loaded() {
    static const Loaded once = [] {
        Loaded l;
        void* library = open_library("libzip.so.4", l.why);
        if (library && resolve(library, l.table, l.why))
            l.why.clear();
        return l;
    }();
    return once;
}

// Only once zip_archive() found it loaded.
const Zip& lib() {
    return loaded().table;
}

struct SourceUnref {
    void operator()(zip_source_t* s) const { lib().zip_source_free(s); }
};
using Source = std::unique_ptr<zip_source_t, SourceUnref>;

std::string reason(zip_error_t* error) {
    return lib().zip_error_strerror(error);
}

ZipBytes failed(std::string why) {
    return {{}, std::move(why)};
}

// What zip_close wrote into the buffer source.
ZipBytes buffer_contents(zip_source_t* buffer) {
    if (lib().zip_source_open(buffer) < 0)
        return failed(reason(lib().zip_source_error(buffer)));
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const zip_int64_t n = lib().zip_source_read(buffer, chunk, sizeof chunk);
        if (n < 0) {
            ZipBytes r = failed(reason(lib().zip_source_error(buffer)));
            lib().zip_source_close(buffer);
            return r;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    lib().zip_source_close(buffer);
    return {std::move(bytes), {}};
}

} // namespace

ZipBytes zip_archive(const std::vector<ZipMember>& members, std::time_t modified) {
    if (const std::string& why = loaded().why; !why.empty())
        return failed(why);
    zip_error_t error;
    lib().zip_error_init(&error);
    Source buffer(lib().zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        ZipBytes r = failed(reason(&error));
        lib().zip_error_fini(&error);
        return r;
    }
    // The archive takes one reference and drops it when closed; ours keeps the buffer to read.
    lib().zip_source_keep(buffer.get());
    zip_t* archive = lib().zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive) {
        lib().zip_source_free(buffer.get()); // the reference the archive did not take
        ZipBytes r = failed(reason(&error));
        lib().zip_error_fini(&error);
        return r;
    }
    lib().zip_error_fini(&error);
    for (const ZipMember& m : members) {
        // The member's bytes stay in `members` until zip_close has read them.
        zip_source_t* data = lib().zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
        const zip_int64_t index =
            data ? lib().zip_file_add(archive, m.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (data)
                lib().zip_source_free(data);
            ZipBytes r = failed(reason(lib().zip_get_error(archive)));
            lib().zip_discard(archive);
            return r;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (lib().zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 0) < 0 ||
            lib().zip_file_set_mtime(archive, i, modified, 0) < 0) {
            ZipBytes r = failed(reason(lib().zip_get_error(archive)));
            lib().zip_discard(archive);
            return r;
        }
    }
    if (lib().zip_close(archive) < 0) {
        ZipBytes r = failed(reason(lib().zip_get_error(archive)));
        lib().zip_discard(archive);
        return r;
    }
    return buffer_contents(buffer.get());
}

} // namespace orvane

#include "platform/zip_archive.h"

#include <zip.h>

#include <memory>

namespace orvane {

namespace {

struct SourceUnref {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using Source = std::unique_ptr<zip_source_t, SourceUnref>;

std::string reason(zip_error_t* error) {
    return zip_error_strerror(error);
}

ZipBytes failed(std::string why) {
    return {{}, std::move(why)};
}

// What zip_close wrote into the buffer source.
ZipBytes buffer_contents(zip_source_t* buffer) {
    if (zip_source_open(buffer) < 0)
        return failed(reason(zip_source_error(buffer)));
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const zip_int64_t n = zip_source_read(buffer, chunk, sizeof chunk);
        if (n < 0) {
            ZipBytes r = failed(reason(zip_source_error(buffer)));
            zip_source_close(buffer);
            return r;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    zip_source_close(buffer);
    return {std::move(bytes), {}};
}

} // namespace

ZipBytes zip_archive(const std::vector<ZipMember>& members, std::time_t modified) {
    zip_error_t error;
    zip_error_init(&error);
    Source buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        ZipBytes r = failed(reason(&error));
        zip_error_fini(&error);
        return r;
    }
    // The archive takes one reference and drops it when closed; ours keeps the buffer to read.
    zip_source_keep(buffer.get());
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer.get()); // the reference the archive did not take
        ZipBytes r = failed(reason(&error));
        zip_error_fini(&error);
        return r;
    }
    zip_error_fini(&error);
    for (const ZipMember& m : members) {
        // The member's bytes stay in `members` until zip_close has read them.
        zip_source_t* data = zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
        const zip_int64_t index =
            data ? zip_file_add(archive, m.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (data)
                zip_source_free(data);
            ZipBytes r = failed(reason(zip_get_error(archive)));
            zip_discard(archive);
            return r;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 0) < 0 ||
            zip_file_set_mtime(archive, i, modified, 0) < 0) {
            ZipBytes r = failed(reason(zip_get_error(archive)));
            zip_discard(archive);
            return r;
        }
    }
    if (zip_close(archive) < 0) {
        ZipBytes r = failed(reason(zip_get_error(archive)));
        zip_discard(archive);
        return r;
    }
    return buffer_contents(buffer.get());
}

} // namespace orvane

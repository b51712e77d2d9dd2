#pragma once
// A small file system of its own on a folder, for a full disk or a read-only one. Mounting needs
// root; where it cannot be done, mounted() is false and why_not() says why.

#include <QDir>
#include <QString>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace orvane::testing {

class Tmpfs {
  public:
    // `size` as mount takes it, for example "64k".
    Tmpfs(const QString& folder, const char* size)
        : folder_(folder.toStdString()), options_(std::string("size=") + size) {
        QDir().mkpath(folder);
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options_.c_str()) == 0)
            mounted_ = true;
        else
            why_not_ = "cannot mount a " + options_ + " tmpfs here (" + std::strerror(errno) +
                       "); that needs root";
    }
    ~Tmpfs() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    bool make_read_only() const { return remount(MS_RDONLY); }
    bool make_writable() const { return remount(0); }

  private:
    bool remount(unsigned long flags) const {
        return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | flags, options_.c_str()) ==
               0;
    }

    std::string folder_;
    std::string options_;
    bool mounted_ = false;
    std::string why_not_;
};

} // namespace orvane::testing

#include "platform/serial_devices.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace orvane {

std::string canonical_device(const std::string& path) {
    const QString canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical.toStdString();
}

std::map<std::string, std::string> by_id_links(const std::string& folder) {
    std::map<std::string, std::string> links;
    const QDir dir(QString::fromStdString(folder));
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
        if (!link.isSymLink())
            continue;
        const QString target = link.canonicalFilePath();
        // The first name in order wins, so the choice is the same at every look.
        if (!target.isEmpty())
            links.emplace(target.toStdString(), link.absoluteFilePath().toStdString());
    }
    return links;
}

std::vector<SerialDevice> list_serial_devices(const std::string& by_id_folder) {
    const std::map<std::string, std::string> by_id = by_id_links(by_id_folder);
    std::vector<SerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDevice d;
        d.device = info.systemLocation().toStdString();
        d.description = info.description().toStdString();
        d.manufacturer = info.manufacturer().toStdString();
        d.serial_number = info.serialNumber().toStdString();
        if (info.hasVendorIdentifier())
            d.vendor_id = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            d.product_id = info.productIdentifier();
        if (const auto it = by_id.find(canonical_device(d.device)); it != by_id.end())
            d.by_id = it->second;
        devices.push_back(std::move(d));
    }
    return devices;
}

} // namespace orvane

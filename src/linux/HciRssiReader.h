#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include <QObject>
#include <QSocketNotifier>

#include "linux/RssiReader.h"

namespace varnel::bluez {

// Reads a link's RSSI with the HCI command Read RSSI on a raw socket of the controller, which the kernel
// allows without extra privileges. The command is sent without waiting; its answer is read when the
// socket has it, and a read that gets no answer in time fails.
class HciRssiReader final : public QObject, public RssiReader {
  public:
    explicit HciRssiReader(int timeoutMs = 2000) : timeoutMs_(timeoutMs) {}
    ~HciRssiReader() override;

    void read(int adapterIndex, const std::string& address, Done done) override;

  private:
    struct Controller {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
    };
    struct Pending {
        std::uint64_t id;
        int adapter;
        std::uint16_t handle;
        Done done;
    };

    int socketFor(int adapterIndex, std::string& error);
    void onReadable(int adapterIndex);
    void close(int adapterIndex, const std::string& why);
    // Ends the first waiting read that matches.
    void finish(int adapterIndex, std::optional<std::uint16_t> handle, const RssiResult& result);
    void expire(std::uint64_t id);

    int timeoutMs_;
    std::map<int, Controller> controllers_;
    std::list<Pending> pending_;
    std::uint64_t nextId_ = 0;
    std::string noBluetoothSockets_; // why no controller can be opened, when that cannot change
};

} // namespace varnel::bluez

/*
 * Asks a Bluetooth controller for the signal strength of an LE link and delivers the answer later
 * through the event loop. A read finds the link's handle, sends the command on a socket kept per
 * adapter, and joins a waiting list. A socket notifier then drains incoming events and matches
 * each answer to a waiting read by adapter and handle. A read leaves the list before its handler
 * runs, whether it ends by an answer, a timeout or the loss of the controller.
 */
#include "linux/HciRssiReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <bluetooth/bluetooth.h>
#include <bluetooth/hci.h>
#include <bluetooth/hci_lib.h>

#include <QTimer>

namespace varnel::bluez {
namespace {

// The kernel's link type for LE connections (the library's header only names the classic ones).
constexpr std::uint8_t leLink = 0x80;
// Group 5 and command 5 pack to 0x1405 (5 << 10 | 5) in host order, so opcodes from events go
// through btohs before the comparison.
const std::uint16_t readRssiOpcode = cmd_opcode_pack(OGF_STATUS_PARAM, OCF_READ_RSSI);

std::string systemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

} // namespace

// Each notifier goes before its descriptor is closed, so it never watches a closed number. Reads
// still waiting are dropped without running their handlers.
HciRssiReader::~HciRssiReader() {
    for (auto& [index, controller] : controllers_) {
        controller.notifier.reset();
        ::close(controller.fd);
    }
}

// Returns the adapter's open socket, opening it at the first read, or -1 with `error` filled in.
int HciRssiReader::socketFor(int adapterIndex, std::string& error) {
    if (auto it = controllers_.find(adapterIndex); it != controllers_.end()) return it->second.fd;
    if (!noBluetoothSockets_.empty()) {
        error = noBluetoothSockets_;
        return -1;
    }
    const std::string name = "hci" + std::to_string(adapterIndex);
    int fd = hci_open_dev(adapterIndex);
    if (fd < 0) {
        // Kept at once, because building the message may change errno before it is tested below.
        const int why = errno;
        error = systemError("cannot open " + name, why);
        // The kernel has no Bluetooth sockets at all (asking for one already loads the module that has
        // them): every later read would fail alike, so it is not asked again.
        if (why == EAFNOSUPPORT) noBluetoothSockets_ = error;
        return -1;
    }
    // Command Complete brings a reading and Command Status a refusal; other events are kept out.
    // Non-blocking mode lets onReadable read until the socket is empty without stalling the main
    // loop.
    hci_filter filter;
    hci_filter_clear(&filter);
    hci_filter_set_ptype(HCI_EVENT_PKT, &filter);
    hci_filter_set_event(EVT_CMD_COMPLETE, &filter);
    hci_filter_set_event(EVT_CMD_STATUS, &filter);
    if (::setsockopt(fd, SOL_HCI, HCI_FILTER, &filter, sizeof filter) < 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) < 0) {
        error = systemError("cannot set up " + name, errno);
        ::close(fd);
        return -1;
    }
    // Entered only once the socket is fully set up, so a failed attempt leaves nothing behind and
    // a later read can try again.
    Controller& controller = controllers_[adapterIndex];
    controller.fd = fd;
    controller.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(controller.notifier.get(), &QSocketNotifier::activated, this,
            [this, adapterIndex] { onReadable(adapterIndex); });
    return fd;
}

// When a step fails before the command is sent, `done` runs inside this call; otherwise it runs
// later from the event loop.
void HciRssiReader::read(int adapterIndex, const std::string& address, Done done) {
    std::string error;
    const int fd = socketFor(adapterIndex, error);
    if (fd < 0) return done(RssiResult{std::nullopt, error});

    bdaddr_t peer;
    if (str2ba(address.c_str(), &peer) < 0) return done(RssiResult{std::nullopt, "bad address " + address});
    // The request carries room for one answer after its fixed part.
    alignas(hci_conn_info_req) unsigned char buffer[sizeof(hci_conn_info_req) + sizeof(hci_conn_info)] = {};
    auto* request = reinterpret_cast<hci_conn_info_req*>(buffer);
    bacpy(&request->bdaddr, &peer);
    // Only an LE link: on a classic link the controller answers with the distance from its "golden range"
    // (about 0 at any normal distance), not with dBm, which would read as a device at the desk.
    request->type = leLink;
    if (::ioctl(fd, HCIGETCONNINFO, request) < 0)
        return done(RssiResult{std::nullopt, systemError("no LE link to " + address, errno)});
    const std::uint16_t handle = request->conn_info[0].handle;
    // HCI parameters are little-endian: handle 0x0040 is sent as the bytes 40 00.
    std::uint16_t parameter = htobs(handle);
    if (hci_send_cmd(fd, OGF_STATUS_PARAM, OCF_READ_RSSI, sizeof parameter, &parameter) < 0)
        return done(RssiResult{std::nullopt, systemError("Read RSSI refused", errno)});

    // Queued after sending without risk of missing the answer, which is read only once control is
    // back in the event loop.
    const std::uint64_t id = ++nextId_;
    pending_.push_back(Pending{id, adapterIndex, handle, std::move(done)});
    QTimer::singleShot(timeoutMs_, this, [this, id] { expire(id); });
}

void HciRssiReader::onReadable(int adapterIndex) {
    auto it = controllers_.find(adapterIndex);
    if (it == controllers_.end()) return;
    const int fd = it->second.fd;
    unsigned char packet[HCI_MAX_EVENT_SIZE + 1];
    for (;;) {
        const ssize_t n = ::read(fd, packet, sizeof packet);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                close(adapterIndex, systemError("controller gone", errno));
            return;
        }
        if (n < 1 + HCI_EVENT_HDR_SIZE || packet[0] != HCI_EVENT_PKT) continue;
        hci_event_hdr header;
        std::memcpy(&header, packet + 1, sizeof header);
        const unsigned char* body = packet + 1 + HCI_EVENT_HDR_SIZE;
        // The type byte, the two header bytes and the stated body must all have arrived: a Read
        // RSSI answer has a 7-byte body (3 + 4), so it needs 10 bytes.
        if (n < 1 + HCI_EVENT_HDR_SIZE + header.plen) continue;

        if (header.evt == EVT_CMD_COMPLETE && header.plen >= EVT_CMD_COMPLETE_SIZE + READ_RSSI_RP_SIZE) {
            evt_cmd_complete complete;
            std::memcpy(&complete, body, sizeof complete);
            // Answers to other commands pass the socket's filter too, so the opcode decides.
            const std::uint16_t opcode = complete.opcode;
            if (btohs(opcode) != readRssiOpcode) continue;
            read_rssi_rp answer;
            std::memcpy(&answer, body + EVT_CMD_COMPLETE_SIZE, sizeof answer);
            // The strength is a signed byte: 0xC1 gives -63 dBm.
            RssiResult result;
            // 127 means the controller has no measurement; anything above +20 dBm is not a signal either.
            if (answer.status != 0)
                result.error = "controller error " + std::to_string(int(answer.status));
            else if (int(answer.rssi) > 20)
                result.error = "no measurement";
            else
                result.dbm = int(answer.rssi);
            const std::uint16_t handle = answer.handle;
            finish(adapterIndex, btohs(handle), result);
        } else if (header.evt == EVT_CMD_STATUS && header.plen >= EVT_CMD_STATUS_SIZE) {
            evt_cmd_status status;
            std::memcpy(&status, body, sizeof status);
            const std::uint16_t opcode = status.opcode;
            // This event names no handle, so a refusal ends the adapter's oldest waiting read.
            // Status 0 only says that the command was accepted, so the read goes on waiting.
            if (btohs(opcode) == readRssiOpcode && status.status != 0)
                finish(adapterIndex, std::nullopt,
                       RssiResult{std::nullopt, "controller error " + std::to_string(int(status.status))});
        }
    }
}

// Forgets the controller first, then fails its waiting reads with `why`; a later read opens a new
// socket.
void HciRssiReader::close(int adapterIndex, const std::string& why) {
    auto it = controllers_.find(adapterIndex);
    if (it == controllers_.end()) return;
    it->second.notifier.reset();
    ::close(it->second.fd);
    controllers_.erase(it);
    for (auto p = pending_.begin(); p != pending_.end();) {
        if (p->adapter != adapterIndex) {
            ++p;
            continue;
        }
        Done done = std::move(p->done);
        p = pending_.erase(p);
        done(RssiResult{std::nullopt, why});
    }
}

// Reads wait in the order they were sent, so of two on one handle the first answer ends the older.
// A result that matches none is dropped.
void HciRssiReader::finish(int adapterIndex, std::optional<std::uint16_t> handle, const RssiResult& result) {
    for (auto p = pending_.begin(); p != pending_.end(); ++p)
        if (p->adapter == adapterIndex && (!handle || p->handle == *handle)) {
            Done done = std::move(p->done);
            pending_.erase(p);
            done(result);
            return;
        }
}

// The timer is not cancelled when an answer comes, so the id is often gone by now and nothing
// happens. Matching by id, not handle, keeps an old timer from ending a newer read of the same
// link.
void HciRssiReader::expire(std::uint64_t id) {
    for (auto p = pending_.begin(); p != pending_.end(); ++p)
        if (p->id == id) {
            Done done = std::move(p->done);
            pending_.erase(p);
            done(RssiResult{std::nullopt, "no answer from the controller"});
            return;
        }
}

} // namespace varnel::bluez

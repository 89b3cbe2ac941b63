#include <array>
#include <span>

#include "engine/Core.h"

namespace varnel {

void Core::startLearning() {
    LearnSession session;
    session.start = now();
    session.locationID = mode().id;
    session.readings = desk_.readings(session.start);
    session.before = desk_.seconds(session.start);
    setLearn(std::move(session));
    log("Learn range started (locking paused)");
}

void Core::trackDesk(Steady t) {
    // At the desk: protection on, every device connected, read every second and seen near since it was
    // tracked, the screen unlocked and no lock under way.
    bool atDesk = settings_.enabled && bluetoothOn_ && !asleep_ && !screenLocked_ && !lockAttempt_ &&
                  !learn_ && sampleEvery() == 1;
    std::array<Uuid, deviceLimit> ids;
    std::size_t count = 0;
    for (const auto& device : allowedInPlace()) {
        if (device.paused) continue;
        ids[count++] = device.id;
        if (!atDesk) continue;
        const auto it = live_.find(device.id);
        atDesk = it != live_.end() && it->second.armed && it->second.peripheral &&
                 it->second.peripheral->state() == PeripheralState::connected;
    }
    desk_.keep(atDesk && count > 0, t, std::span(ids.data(), count), mode().id);
}

void Core::recordLearning(Steady at) {
    if (!learn_ || learn_->finished) return;
    LearnSession session = *learn_;
    for (const auto& device : activeDevices())
        if (auto value = smoothed(device.id, at)) session.samples[device.id].push_back(*value);
    setLearn(std::move(session));

    // The walk ends by the clock itself, not by the tick's moment.
    if (!(learn_->duration > learn_->elapsed(now()))) {
        finishLearning();
        platform_.ui.announceLearningDone();
    }
}

void Core::finishLearning() {
    if (!learn_) return;
    LearnSession session = *learn_;
    session.finished = true;
    setLearn(session);

    const auto devices = activeDevices();
    std::string line = "Learn range finished: ";
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (i) line += ", ";
        auto floor = session.floor(devices[i].id);
        line += devices[i].label() + " floor " + (floor ? std::to_string(*floor) : "\u2013");
    }
    auto suggestion = session.suggestion(devices);
    line += "; suggest " + (suggestion ? std::to_string(*suggestion) : std::string("none"));
    log(line);
}

void Core::cancelLearning() {
    setLearn(std::nullopt);
    rearmAfterLearning();
    log("Learn range cancelled");
}

void Core::applyLearned(int threshold) {
    const std::optional<Uuid> target =
        learn_ && learn_->locationID ? learn_->locationID : settings_.selectedMode;
    // What the walk learned is its suggestion: a range picked beside it is the user's own and is not marked
    // learned, though the suggestion stays known as the location's learned range.
    const std::optional<int> learned = learn_ ? learn_->suggestion(activeDevices()) : threshold;
    std::string name = "?";
    if (const auto index = target ? locationIndex(*target) : std::nullopt) {
        name = settings_.modes[*index].name;
        changeSettings([&](Settings& s) { s.modes[*index].threshold = threshold; });
        if (learned) changeSettings([&](Settings& s) { s.modes[*index].learned = learned; });
    }
    setLearn(std::nullopt);
    rearmAfterLearning();
    log("Learn range applied: " + std::to_string(threshold) + " dBm for " + name);
}

const LockMode& Core::learnLocation() const {
    if (learn_ && learn_->locationID)
        if (const auto index = locationIndex(*learn_->locationID)) return settings_.modes[*index];
    return mode();
}

void Core::rearmAfterLearning() {
    resetFar();
    warmupUntil_ = now() + 4.0;
}

} // namespace varnel

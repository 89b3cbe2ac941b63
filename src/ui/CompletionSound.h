#pragma once

struct ca_context;

namespace varnel::ui {

// The desktop's "complete" event sound (freedesktop sound theme), played through libcanberra. Where there
// is no sound server or no sound theme it plays nothing, and says nothing. The sound plays on after `play`
// returns, for as long as this object lives.
class CompletionSound {
  public:
    CompletionSound() = default;
    ~CompletionSound();
    CompletionSound(const CompletionSound&) = delete;
    CompletionSound& operator=(const CompletionSound&) = delete;

    void play();

  private:
    ca_context* context_ = nullptr;
};

} // namespace varnel::ui

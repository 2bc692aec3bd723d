// Lets an owner drop the answers it no longer waits for. Each reply handler
// it sends is wrapped by Guard; DropPending (or the scope's end) makes every
// wrapped handler whose answer has not come yet do nothing when it comes.
// The owner then never checks after an answer whether the world it asked
// about is still there: an answer nobody waits for does not reach it.
#pragma once

#include <memory>
#include <utility>

class TReplyScope {
 public:
  TReplyScope() : token_(std::make_shared<char>()) {}
  TReplyScope(const TReplyScope&) = delete;
  TReplyScope& operator=(const TReplyScope&) = delete;

  template <class F>
  auto Guard(F f) const {
    return [token = std::weak_ptr<char>(token_), f = std::move(f)](auto&&... args) mutable {
      if (token.expired()) return;
      f(std::forward<decltype(args)>(args)...);
    };
  }
  void DropPending() { token_ = std::make_shared<char>(); }

 private:
  std::shared_ptr<char> token_;
};

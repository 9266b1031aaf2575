#pragma once
// Callback objects through which the animation behaviour and the list controls report to the
// management window without knowing its class. Holders own their callbacks.

class FunctionBase {
  public:
    virtual ~FunctionBase() = default;
    virtual void InvokeWithArg(void* argument) = 0;
    virtual void Invoke() = 0;
};

template <typename T>
class MemberFunction : public FunctionBase {
  public:
    enum Kind { kNoArgument = 0, kWithArgument = 1 };
    using NoArgumentMember = void (T::*)();
    using ArgumentMember = void (T::*)(void*);

    MemberFunction(NoArgumentMember member, T* target)
        : kind_(kNoArgument), noArgument_(member), target_(target) {}
    MemberFunction(ArgumentMember member, T* target)
        : kind_(kWithArgument), withArgument_(member), target_(target) {}

    // A call whose form does not match the kind, or one without target, does nothing.
    void InvokeWithArg(void* argument) override {
        if (target_ != nullptr && kind_ == kWithArgument) (target_->*withArgument_)(argument);
    }
    void Invoke() override {
        if (target_ != nullptr && kind_ == kNoArgument) (target_->*noArgument_)();
    }

  private:
    Kind kind_;
    NoArgumentMember noArgument_ = nullptr;
    ArgumentMember withArgument_ = nullptr;
    T* target_;
};

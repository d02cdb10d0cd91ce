// A test holds Ctrl or Shift for as long as this object lives, whatever the real keyboard does;
// any other key is not held. Holds nest. User-interface thread only.
#pragma once

class CHoldKey {
public:
    explicit CHoldKey(int nVirtKey);
    ~CHoldKey();
    CHoldKey(const CHoldKey&) = delete;
    CHoldKey& operator=(const CHoldKey&) = delete;

private:
    int m_nVirtKey;
    bool m_bWasHeld = false;
};

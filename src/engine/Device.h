#pragma once
// The acquisition-device layer. The null device is the only device: it is
// always online and acquires nothing.
#include <string>

namespace libPelvarodinex {

constexpr int kNullDeviceType = 20;

// Only the device type and name are used; 20 is the null device.
class CDeviceInfo {
public:
    // The default 0 is not the null device's type, so an info left unfilled makes CreateDevice
    // return null.
    int nDeviceType = 0;
    std::wstring strDeviceName;
};

class CDevice {
public:
    explicit CDevice(const CDeviceInfo& info) : m_DeviceInfo(info) {}
    virtual ~CDevice() {}

    virtual int DeviceInit(const wchar_t* directory) = 0;
    virtual int DeviceFree() = 0;
    virtual int CheckDeviceOnline(const wchar_t* directory) = 0;
    // The defaults differ from call to call: many answer 0, but SetIOStatus gives 2,
    // SetSpeicalAttribute 1 and IsCardOn -1. Check the value before relying on one.
    virtual int GetButtonDownType() { return 0; }
    virtual int SetAcquireImageType(int, int) { return 0; }
    virtual int SetUserDefinedImageSize(int, int) { return 0; }
    virtual int SetAcquireImageResolution(int, int) { return 0; }
    virtual int AcquirePPAndInchPic(int) { return -1; }
    virtual int SaveImage(const wchar_t*) { return 0; }
    virtual int SaveGrayImage(const wchar_t*) { return 0; }
    virtual int GetResolution(int& x, int& y) = 0;
    virtual int GetDeviceType() { return -1; }
    virtual int GetGrabSignalType() { return 0; }
    virtual int SetIOStatus(int, bool) { return 2; }
    virtual int SetFirstAcquireIRImage() { return 0; }
    virtual int SetSpeicalAttribute(int) { return 1; }
    virtual int ControlLoadRecogNum() { return 0; }
    virtual int IsCardOn() { return -1; }
    virtual int SetVersionInfo(wchar_t*) { return -1; }

    const CDeviceInfo& GetDeviceInfo() const { return m_DeviceInfo; }

protected:
    CDeviceInfo m_DeviceInfo;
};

class CDeviceNull : public CDevice {
public:
    explicit CDeviceNull(const CDeviceInfo& info) : CDevice(info) {}

    int DeviceInit(const wchar_t*) override { return 0; }
    int DeviceFree() override { return 0; }
    int CheckDeviceOnline(const wchar_t*) override { return 1; }
    // Both outputs are written and the call succeeds, so a caller must not divide by the
    // resolution without testing for 0.
    int GetResolution(int& x, int& y) override {
        x = 0;
        y = 0;
        return 0;
    }
    int GetDeviceType() override { return kNullDeviceType; }
    int ControlLoadRecogNum() override { return 0; }
    int SetVersionInfo(wchar_t*) override { return 0; }
};

class CDeviceFactory {
public:
    // A new null device for type 20 (the caller owns it); null otherwise.
    static CDevice* CreateDevice(const CDeviceInfo& info) {
        if (info.nDeviceType != kNullDeviceType) return nullptr;
        return new CDeviceNull(info);
    }
};

}  // namespace libPelvarodinex

// CTWAINDS_Base: the abstract data source: triplet dispatcher, state, condition code, notifications.
#pragma once

#include "twain/CTWAINContainer.h"
#include "twain/twain.h"

#include <QObject>

#include <map>
#include <memory>

class CTWAINContainerInt;

// One object serves one application: the entry point keeps one per application and owns it.
// The dispatcher routes each triplet by data group and data argument type to one handler per
// data argument type (dat_...), which routes by message to an operation. Operations that depend
// on the device are pure virtual and belong to the concrete source; they check the state they
// need, make the state transitions and set the condition code when they fail.
//
// Threads: every member runs on the application's thread, the one that calls the entry point
// (the dialog's controller calls the notifications from Qt event handling on that thread too).
// Nothing here is shared with the acquisition threads, so nothing is locked.
//
// Ownership: the object owns the containers of m_CapabilityMap and the image in m_hImageData
// (a manager memory handle).
class CTWAINDS_Base : public QObject
{
    Q_OBJECT

public:
    CTWAINDS_Base();
    ~CTWAINDS_Base() override;

    // The source's identity template; each new source object copies it into m_MyIdentity.
    // Defined, with the product's values, beside the library's entry point.
    static TW_IDENTITY m_TheIdentity;

    // The dispatcher: every triplet of the application arrives here.
    virtual TW_UINT16 DS_Entry(TW_IDENTITY* pOrigin, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                               TW_MEMREF pData);
    // A call of this object is still on the stack (a triplet, or an action of its dialog that the
    // host's own event loop runs): deleting the object now would pull it from under that call. The
    // base keeps no count: false.
    virtual bool IsInCall() const { return false; }

    // One handler per data argument type.
    virtual TW_INT16 dat_status(TW_UINT16 MSG, TW_STATUS* pStatus);
    virtual TW_INT16 dat_event(TW_UINT16 MSG, TW_EVENT* pEvent);
    virtual TW_INT16 dat_identity(TW_IDENTITY* pOrigin, TW_UINT16 MSG, TW_IDENTITY* pData);
    virtual TW_INT16 dat_pendingxfers(TW_UINT16 MSG, TW_PENDINGXFERS* pXfers);
    virtual TW_INT16 dat_capability(TW_UINT16 MSG, TW_CAPABILITY* pCap);
    virtual TW_INT16 dat_userinterface(TW_UINT16 MSG, TW_USERINTERFACE* pData);
    virtual TW_INT16 dat_setupfilexfer(TW_UINT16 MSG, TW_SETUPFILEXFER* pData);
    virtual TW_INT16 dat_setupmemxfer(TW_UINT16 MSG, TW_SETUPMEMXFER* pData);
    virtual TW_INT16 dat_imagenativexfer(TW_UINT16 MSG, TW_MEMREF& hImage);
    virtual TW_INT16 dat_imagefilexfer(TW_UINT16 MSG);
    virtual TW_INT16 dat_imagememxfer(TW_UINT16 MSG, TW_IMAGEMEMXFER* pData);
    virtual TW_INT16 dat_imagelayout(TW_UINT16 MSG, TW_IMAGELAYOUT* pData);
    virtual TW_INT16 dat_imageinfo(TW_UINT16 MSG, TW_IMAGEINFO* pImageInfo);
    virtual TW_INT16 dat_extimageinfo(TW_UINT16 MSG, TW_EXTIMAGEINFO* pData);
    virtual TW_INT16 dat_entrypoint(TW_UINT16 MSG, TW_ENTRYPOINT* pEntryPoints);
    virtual TW_INT16 dat_xfergroup(TW_UINT16 MSG, TW_UINT32* pGroup);
    virtual TW_INT16 dat_customdsdata(TW_UINT16 MSG, TW_CUSTOMDSDATA* pData);

    // Operations of the concrete source.
    virtual void fillIdentityStructure(TW_IDENTITY& identity) = 0; // has a body: "Unknown" names
    virtual TW_INT16 Initialize() = 0;
    virtual TW_INT16 enableDS(TW_USERINTERFACE* pData) = 0;
    virtual TW_INT16 enableDSOnly(TW_USERINTERFACE* pData) = 0;
    virtual TW_INT16 disableDS(TW_USERINTERFACE* pData) = 0;
    virtual TW_INT16 getImageInfo(TW_IMAGEINFO* pImageInfo) = 0;
    virtual TW_INT16 openDS(TW_IDENTITY* pOrigin) = 0;
    virtual TW_INT16 closeDS() = 0;
    virtual TW_INT16 getMemoryXfer(TW_SETUPMEMXFER* pData) = 0;
    virtual TW_INT16 processEvent(TW_EVENT* pEvent) = 0;
    virtual TW_INT16 endXfer(TW_PENDINGXFERS* pXfers) = 0;
    virtual TW_INT16 getXfer(TW_PENDINGXFERS* pXfers) = 0;
    virtual TW_INT16 resetXfer(TW_PENDINGXFERS* pXfers) = 0;
    // Puts the pending image into m_hImageData and sets m_nDestScanLine to 0.
    virtual TW_INT16 transfer() = 0;

    // Image transfers and the file-transfer setup.
    virtual TW_INT16 transferNativeImage(TW_MEMREF& hImage);
    virtual TW_INT16 getFileXfer(TW_SETUPFILEXFER* pData);
    virtual TW_INT16 getDefaultFileXfer(TW_SETUPFILEXFER* pData);
    virtual TW_INT16 resetFileXfer(TW_SETUPFILEXFER* pData);
    virtual TW_INT16 setFileXfer(TW_SETUPFILEXFER* pData);
    virtual TW_INT16 saveImageFile();
    virtual TW_INT16 transferMemoryBuffers(TW_IMAGEMEMXFER* pData);

    // The pending image as a Windows bitmap (header, palette, rows bottom-up) in a new manager
    // handle, which then belongs to the caller.
    TW_INT16 getDIBImage(TW_MEMREF& hDIB);
    // The pending image as a complete TIFF file in a new manager handle (belongs to the caller).
    TW_INT16 getTIFFImage(TW_MEMREF& hTIFF);
    // Writes the pending image as a BMP file under m_CurFileXferName; no wait, count or state change.
    TW_INT16 saveImageFileAsBMP();
    // Writes a raw image handle laid out as m_ImageInfo describes as a TIFF file; condition codes
    // only when bSetConditionCode. TWRC_XFERDONE or TWRC_FAILURE.
    TW_INT16 saveImageFileAsTIFF(TW_HANDLE hImage, const char* fileName, bool bSetConditionCode);

protected:
    // Debug copies in the home folder when m_bSaveImagesToFile is set; they never fail a transfer
    // and never touch the condition code.
    // hImage: a bitmap as getDIBImage builds it ("bmp") or a raw image ("tiff").
    void SaveImageToFile(TW_HANDLE hImage, const QString& extension);
    void SaveRawImageToFile(const char* data, int size, int width, int height, int bitsPerPixel);

    // The pending image's resolution in dots per inch, which bitmaps and TIFF files state whatever
    // ICAP_UNITS says m_ImageInfo holds. The base undoes the conversion into the current units, so the
    // value keeps that unit's TW_FIX32 step (1440/65536 dots per inch in twips); in pixels, where
    // m_ImageInfo holds 1, the current ICAP_XRESOLUTION and ICAP_YRESOLUTION stand in. A source whose
    // images differ from that (sensors of different binning) knows better.
    virtual void getImageResolutionDpi(float& xResolution, float& yResolution);

    // Forgets the image of the last transfer: the next transfer waits for a new one and memory
    // strips start at its first row. The dispatcher calls it whenever the application ends or
    // resets a transfer.
    void startNewImage();

private:
    // How far the pending image has come. Each image is waited for, counted and handed over by
    // the concrete source once only, so a transfer that the application retries after a failure
    // (a buffer shorter than a row, no memory for the bitmap) sends the same bytes: the wait
    // processes the sensor's image in place and must not run twice.
    enum tImageStage
    {
        eImageAwaited,   // nothing yet for this image
        eImageReceived,  // WaitForImage succeeded and the image is counted
        eImagePrepared,  // transfer() put it into m_hImageData
        eImageDelivered, // every memory strip went out; only the end of the transfer is left
    };
    TW_INT16 prepareImage();

    tImageStage m_ImageStage = eImageAwaited;

    // The ICAP_IMAGEFILEFORMAT container for a file-transfer setup call taken from dsState_Open up
    // to `lastState`; null, with the condition code set, when the call is out of sequence, has no
    // data, or the source has no such capability.
    CTWAINContainerInt* fileFormatForSetup(const TW_SETUPFILEXFER* pData, DS_State lastState);

public:
    // Notifications to the application through the manager; each is taken in dsState_Enabled only.
    virtual bool DoXferReadyEvent();
    virtual bool DoCloseDSOkEvent();
    virtual bool DoCloseDSRequestEvent();
    virtual bool DoDeviceEvent();

    virtual TW_INT16 getConditionCode() const;
    virtual void setConditionCode(TW_INT16 conditionCode);

    // Capability negotiation (CTWAINDS_BaseCapabilities.cpp). The containers of the physical size
    // keep inches and those of the resolutions dots per inch, whatever ICAP_UNITS says: answers are
    // converted into the current units on the way out, an application's values back on the way in.
    //
    // The container of a capability; null, with TWCC_CAPUNSUPPORTED, when the source has none.
    virtual CTWAINContainer* findCapability(TW_UINT16 capId);
    // Hooks around each operation; the base's do nothing.
    virtual TW_INT16 updatePreDependencies(CTWAINContainer* pContainer);
    virtual TW_INT16 updatePostDependencies(TW_UINT16 MSG, TW_UINT16 capId);
    // Checks an application's MSG_SET before the container applies it. pContainer is the request's
    // locked block, which holds at least the fixed fields of its container type (a whole one-value,
    // the header of an array or enumeration, a whole range); items beyond them are unchecked. An
    // override calls the base first. A refusal answers TWCC_BADVALUE, or TWCC_CAPBADOPERATION
    // when the check left that code (a container or item type the capability does not take).
    virtual TW_INT16 validateCapabilitySet(TW_UINT16 capId, TW_UINT16 conType, TW_UINT8* pContainer);
    // Converts a get's answer (built by the container, now the application's) into the current units.
    virtual TW_INT16 updatePostContainer(TW_CAPABILITY* pCap);
    // Brings a set's sizes and resolutions from the current units back to inches. pCap is the
    // negotiation's own copy of the application's record: the application's block is only read,
    // and when values must be converted, pCap->hContainer is replaced by a converted copy in manager
    // memory, which the negotiation frees after the set.
    virtual TW_INT16 updatePreContainer(TW_CAPABILITY* pCap);

    // One message on one container (any message but MSG_RESETALL). Instantiated for CTWAINContainer.
    template <class TContainer>
    TW_INT16 handleCap(TW_UINT16 MSG, TContainer* pContainer, TW_CAPABILITY* pCap);

    // The current ICAP_UNITS and the current ICAP_XRESOLUTION and ICAP_YRESOLUTION (dots per inch).
    // Each one that cannot be read leaves TWCC_OPERATIONERROR and makes the result TWRC_FAILURE,
    // and the others are still read; an output is written only when its value was read.
    TW_INT16 getCurrentUnits(int& units, float& xResolution, float& yResolution);

    // Custom data is not offered.
    virtual TW_INT16 GetGustomDSData(TW_CUSTOMDSDATA* pData);
    virtual TW_INT16 SetGustomDSData(TW_CUSTOMDSDATA* pData);

    TW_IDENTITY* getIdentity() { return &m_MyIdentity; }
    TW_IDENTITY* getApp() { return &m_App; }
    DS_State getCurrentState() const { return m_CurrentState; }

protected:
    // Waits until the acquisition has delivered an image and fills m_ImageInfo on success;
    // TWRC_SUCCESS, TWRC_CANCEL or TWRC_FAILURE.
    virtual TW_INT16 WaitForImage(bool bGetImageInfo) = 0;

    std::map<int, std::unique_ptr<CTWAINContainer>> m_CapabilityMap; // keyed by capability identifier
    TW_INT16 m_ConditionCode; // left by the last failure until DAT_STATUS reads it
    TW_IDENTITY m_MyIdentity; // origin of every call to the manager
    TW_IDENTITY m_App;        // the application that opened the source; Id 0 until then
    DS_State m_CurrentState;
    char m_CurFileXferName[256];
    char m_DefFileXferName[256];
    TW_IMAGEINFO m_ImageInfo; // filled by the concrete source
    TW_PENDINGXFERS m_Xfers;  // Count 65535: unlimited
    int m_nDestScanLine;      // next image row of a memory transfer; 0 at the start of an image
    TW_HANDLE m_hImageData;   // owned: the raw image to transfer
    bool m_bAppIsTwain2;
    bool m_bDsmIsTwain2;
    bool m_bSaveImagesToFile; // write debug copies of transferred images
    int m_nImageCounter;      // images transferred so far; numbers the debug copies
};

// CTWAINDS_Base: capability negotiation
#include "twain/CTWAINDS_Base.h"

#include "logging/Log.h"
#include "twain/CContainerBlock.h"
#include "twain/CTWAINContainer.h"
#include "twain/CTWAINContainerFix32.h"
#include "twain/CTWAINContainerInt.h"
#include "twain/Conversions.h"
#include "twain/DSMInterface.h"
#include "twain/ValueToText.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

using namespace containerlayout;

namespace
{

using logs::logger;

constexpr std::size_t kOneValueSize = 6; // item type (u16) and item (u32)
constexpr std::size_t kRangeSize = 22;
constexpr std::size_t kFix32Size = sizeof(TW_FIX32);

// The bytes that a container type's fixed fields take; nothing for a type we do not know, which
// the capability's container refuses without reading.
std::size_t fixedFieldsOf(TW_UINT16 conType)
{
    // Gives the smallest byte count a container must hold before its items, which handleCap checks
    // before validation reads the block. The 22 bytes of a range are a 16-bit item type plus five
    // 32-bit values. An unknown type answers 0, so the length check passes and the decision falls
    // to validation and the container.
    switch (conType)
    {
    case TWON_ONEVALUE:
        return kOneValueSize;
    case TWON_ARRAY:
        return kArrayItems;
    case TWON_ENUMERATION:
        return kEnumerationItems;
    case TWON_RANGE:
        return kRangeSize;
    default:
        return 0;
    }
}

// Together with isPhysicalSize, this picks the only capabilities whose TW_FIX32 values
// updatePreContainer and updatePostContainer convert between the current units and the stored
// inches.
bool isResolution(TW_UINT16 capId)
{
    return capId == ICAP_XRESOLUTION || capId == ICAP_YRESOLUTION;
}

bool isPhysicalSize(TW_UINT16 capId)
{
    return capId == ICAP_PHYSICALWIDTH || capId == ICAP_PHYSICALHEIGHT;
}

// Applies `convert` to each TW_FIX32 item stored at `items`.
void convertItems(TW_UINT8* items, std::size_t count, const std::function<TW_FIX32(TW_FIX32)>& convert)
{
    // Each item is copied out and back with memcpy because items inside a container block need not
    // sit at addresses aligned for TW_FIX32. The caller must already have checked that count items
    // fit.
    for (std::size_t i = 0; i < count; ++i)
    {
        TW_FIX32 value;
        std::memcpy(&value, items + i * kFix32Size, kFix32Size);
        value = convert(value);
        std::memcpy(items + i * kFix32Size, &value, kFix32Size);
    }
}

// Called once for every container that MSG_RESETALL visits, and once for every other message after
// its lookup succeeds.
void logCapability(TW_UINT16 capId, TW_UINT16 itemType)
{
    // Logged under dat_capability, its caller, on purpose: the line has always read so.
    logger()->Info("CTWAINDS_Base::dat_capability CapName={} CapID={} ItemType={}",
                   convertCAP_toString(capId), capId, itemType);
}

// Frees the converted copy of a set's request when the set is over.
class ConvertedCopy
{
public:
    // A null handle means the request still points at the application's own block, so there is
    // nothing to free. A non-null handle is freed on every return path of the set.
    explicit ConvertedCopy(TW_HANDLE handle) : m_hHandle(handle) {}
    ~ConvertedCopy()
    {
        if (m_hHandle != nullptr)
            _DSM_Free(m_hHandle);
    }
    // Copying is disabled so that the same handle can never be freed twice.
    ConvertedCopy(const ConvertedCopy&) = delete;
    ConvertedCopy& operator=(const ConvertedCopy&) = delete;

private:
    TW_HANDLE m_hHandle;
};

} // namespace

// MSG_RESETALL walks the supported-capability list and ignores pCap. Every other message looks up
// the one container named by pCap->Cap, hands it to handleCap, and runs the post-dependency hook
// after a set or reset that took effect.
TW_INT16 CTWAINDS_Base::dat_capability(TW_UINT16 MSG, TW_CAPABILITY* pCap)
{
    logger()->Info("Enter CTWAINDS_Base::dat_capability m_CurrentState={}  _MSG={}",
                   static_cast<int>(m_CurrentState), MSG);
    // In the reset-all walk this value only changes to TWRC_FAILURE, and the loop still resets the
    // remaining capabilities.
    TW_INT16 twrc = TWRC_SUCCESS;

    if (MSG == MSG_RESETALL)
    {
        logger()->Info("CTWAINDS_Base::dat_capability MSG_RESETALL");
        // States are compared by their order, so a reset-all is refused in dsState_Enabled and in
        // every later state.
        if (m_CurrentState >= dsState_Enabled)
        {
            logger()->Error(
                "Enter CTWAINDS_Base::dat_capability MSG_RESETALL m_CurrentState({}) >= dsState_Enabled({})",
                static_cast<int>(m_CurrentState), static_cast<int>(dsState_Enabled));
            setConditionCode(TWCC_SEQERROR);
            return TWRC_FAILURE;
        }
        // When the list is missing or is not an integer container, the cast yields null.
        // TWCC_BADCAP then replaces the TWCC_CAPUNSUPPORTED that the lookup may have set.
        auto* pSupported = dynamic_cast<CTWAINContainerInt*>(findCapability(CAP_SUPPORTEDCAPS));
        if (pSupported == nullptr)
        {
            logger()->Error("CTWAINDS_Base::dat_capability MSG_RESETALL without a CAP_SUPPORTEDCAPS list");
            setConditionCode(TWCC_BADCAP);
            return TWRC_FAILURE;
        }
        // A copy: nothing that a reset runs may pull the list from under the walk.
        const std::vector<int> capabilities = pSupported->GetSupported();
        for (const int capId : capabilities)
        {
            // A listed capability without a container is skipped; the lookup leaves its code.
            CTWAINContainer* pContainer = findCapability(static_cast<TW_UINT16>(capId));
            if (pContainer == nullptr)
                continue;
            logCapability(static_cast<TW_UINT16>(capId), pContainer->GetItemType());
            // A capability whose mask excludes MSG_RESET is skipped without any code. A Reset that
            // fails marks the whole call as failed, and the last such failure leaves
            // TWCC_CAPUNSUPPORTED.
            if (pContainer->isOperationAllowed(MSG_RESET) && !pContainer->Reset())
            {
                setConditionCode(TWCC_CAPUNSUPPORTED);
                twrc = TWRC_FAILURE;
            }
        }
    }
    else
    {
        // Only MSG_RESETALL can run without a record; every other message needs pCap to name the
        // capability.
        if (pCap == nullptr)
        {
            logger()->Error("CTWAINDS_Base::dat_capability no TW_CAPABILITY");
            setConditionCode(TWCC_BADVALUE);
            return TWRC_FAILURE;
        }
        CTWAINContainer* pContainer = findCapability(pCap->Cap);
        if (pContainer == nullptr)
        {
            // An override of the lookup may answer null without a code; the application still
            // learns why.
            if (getConditionCode() == TWCC_SUCCESS)
                setConditionCode(TWCC_CAPUNSUPPORTED);
            logger()->Error("Leave CTWAINDS_Base::dat_capability twrc={}", TWRC_FAILURE);
            return TWRC_FAILURE;
        }
        logCapability(pCap->Cap, pContainer->GetItemType());

        // On success handleCap fills pCap with the answer, or applies the set through the
        // container.
        twrc = handleCap(MSG, pContainer, pCap);
        // The hook runs only when the set or reset took effect. It replaces a plain success, but a
        // TWRC_CHECKSTATUS is kept whatever the hook returns. For example, CHECKSTATUS followed by
        // a failing hook still answers CHECKSTATUS.
        if ((MSG == MSG_SET || MSG == MSG_RESET) && (twrc == TWRC_SUCCESS || twrc == TWRC_CHECKSTATUS))
        {
            const TW_INT16 dependencies = updatePostDependencies(MSG, pCap->Cap);
            if (twrc == TWRC_SUCCESS)
                twrc = dependencies;
        }
    }

    // Every refusal of the base leaves its own code; this catches a hook of a concrete source that
    // fails without one, so that the application never reads TWCC_SUCCESS after a failure.
    if (twrc == TWRC_FAILURE && getConditionCode() == TWCC_SUCCESS)
        setConditionCode(TWCC_BUMMER);

    if (twrc == TWRC_SUCCESS)
        logger()->Info("Leave CTWAINDS_Base::dat_capability SUCCESS");
    else
        logger()->Error("Leave CTWAINDS_Base::dat_capability twrc={}", twrc);
    return twrc;
}

// Defined here and explicitly instantiated below for CTWAINContainer only, so any other container
// type would need its own instantiation.
template <class TContainer>
TW_INT16 CTWAINDS_Base::handleCap(TW_UINT16 MSG, TContainer* pContainer, TW_CAPABILITY* pCap)
{
    // This is answered before the operation check at the next step, so an application can always
    // learn which messages a capability takes.
    if (MSG == MSG_QUERYSUPPORT)
    {
        // Taken in every state, whatever the query mask allows.
        logger()->Info("CTWAINDS_Base::handleCap: MSG_QUERYSUPPORT");
        // The mask goes out as a TWTY_INT32 one-value: a 2-byte item type at offset 0 and the
        // 4-byte mask at offset 2, which is exactly kOneValueSize.
        const auto queries = static_cast<TW_UINT32>(pContainer->GetSupportedQueries());
        pCap->ConType = TWON_ONEVALUE;
        pCap->hContainer = CContainerBlock::build(kOneValueSize,
                                                  [queries](TW_UINT8* data)
                                                  {
                                                      putU16(data, TWTY_INT32);
                                                      putU32(data + 2, queries);
                                                  });
        // A null handle means the block could not be allocated.
        if (pCap->hContainer == nullptr)
        {
            setConditionCode(TWCC_LOWMEMORY);
            return TWRC_FAILURE;
        }
        return TWRC_SUCCESS;
    }

    // A message outside the container's mask is refused, and so is an item type numbered above
    // TWTY_STR255. Both answer TWCC_CAPBADOPERATION.
    if (!pContainer->isOperationAllowed(MSG) || pContainer->GetItemType() > TWTY_STR255)
    {
        logger()->Error("CTWAINDS_Base::handleCap CapID={} does not take _MSG={}", pCap->Cap, MSG);
        setConditionCode(TWCC_CAPBADOPERATION);
        return TWRC_FAILURE;
    }

    TW_INT16 twrc = TWRC_SUCCESS;
    if (MSG == MSG_SET)
    {
        logger()->Info("CTWAINDS_Base::handleCap=>MSG_SET");
        // A set is taken only in states ordered before dsState_Enabled, the same boundary
        // MSG_RESETALL uses.
        if (m_CurrentState >= dsState_Enabled)
        {
            logger()->Error("Leave CTWAINDS_Base::handleCap m_CurrentState({}) >= dsState_Enabled({})",
                            static_cast<int>(m_CurrentState), static_cast<int>(dsState_Enabled));
            setConditionCode(TWCC_SEQERROR);
            return TWRC_FAILURE;
        }
        // In the base this hook only logs and succeeds.
        twrc = updatePreDependencies(pContainer);
        if (twrc != TWRC_SUCCESS)
            return twrc;

        // The application's record and block stay as they are: the checks and the container work
        // on a copy of the record, whose block the unit conversion may replace by a converted copy.
        TW_CAPABILITY request = *pCap;
        // For a resolution or physical size this may point request.hContainer at a newly
        // allocated, converted block.
        twrc = updatePreContainer(&request);
        // The guard is made before the result is checked so that every return path below frees a
        // converted block. When the handle is unchanged, nothing is freed and the application
        // keeps its block.
        const ConvertedCopy copy(request.hContainer != pCap->hContainer ? request.hContainer : nullptr);
        if (twrc != TWRC_SUCCESS)
            return twrc;

        TW_INT16 checked = TWRC_SUCCESS;
        {
            // The block lives in its own scope, so it ends before Set reads the same handle.
            CContainerBlock block(request.hContainer);
            if (!block.isOpen())
            {
                logger()->Error("CTWAINDS_Base::handleCap CapID={}: the container cannot be locked",
                                pCap->Cap);
                setConditionCode(TWCC_LOWMEMORY);
                return TWRC_FAILURE;
            }
            // Ensures the fixed fields of the declared container type are present before
            // validateCapabilitySet reads them.
            if (!block.holds(fixedFieldsOf(request.ConType)))
            {
                logger()->Error("CTWAINDS_Base::handleCap CapID={}: the container is shorter than its fields",
                                pCap->Cap);
                setConditionCode(TWCC_BADVALUE);
                return TWRC_FAILURE;
            }
            // The check's own code is kept apart from what the application has not read yet.
            const TW_INT16 earlierCode = getConditionCode();
            setConditionCode(TWCC_SUCCESS);
            checked = validateCapabilitySet(request.Cap, request.ConType, const_cast<TW_UINT8*>(block.at(0)));
            const TW_INT16 checkCode = getConditionCode();
            // After a success the application's earlier code comes back. After a refusal the code
            // is narrowed to two values: a check that set TWCC_LOWMEMORY is reported as
            // TWCC_BADVALUE, and only TWCC_CAPBADOPERATION passes through unchanged.
            if (checked == TWRC_SUCCESS)
                setConditionCode(earlierCode);
            else
                setConditionCode(checkCode == TWCC_CAPBADOPERATION ? TWCC_CAPBADOPERATION : TWCC_BADVALUE);
        }
        // Only TWRC_FAILURE stops the set here. Any other result from the check, such as
        // TWRC_CHECKSTATUS, still reaches Set and is returned when Set succeeds.
        if (checked == TWRC_FAILURE)
            return checked;

        TW_INT16 containerCode = TWCC_SUCCESS;
        // Set reports its own condition code through containerCode instead of setting it on the
        // source.
        const TW_INT16 applied = pContainer->Set(&request, containerCode);
        if (applied == TWRC_SUCCESS)
            return checked;
        // A container that fails without naming a reason is reported as TWCC_BADVALUE, so the
        // application never reads TWCC_SUCCESS after a failure.
        if (applied == TWRC_FAILURE && containerCode == TWCC_SUCCESS)
            containerCode = TWCC_BADVALUE;
        setConditionCode(containerCode);
        // If the check succeeded but Set answered something else, such as TWRC_CHECKSTATUS, Set's
        // result is returned.
        return checked != TWRC_SUCCESS ? checked : applied;
    }

    TW_UINT16 getMessage = MSG;
    // A reset follows the same state rule as a set, then falls through to the get path to answer.
    if (MSG == MSG_RESET)
    {
        if (m_CurrentState >= dsState_Enabled)
        {
            setConditionCode(TWCC_SEQERROR);
            return TWRC_FAILURE;
        }
        logger()->Info("CTWAINDS_Base::handleCap=>MSG_RESET");
        // The result of Reset is not checked here; the answer reflects whatever value is current
        // afterwards.
        pContainer->Reset();
        // The application receives the value now current.
        getMessage = MSG_GETCURRENT;
    }

    logger()->Info("CTWAINDS_Base::handleCap=>MSG_GETCURRENT MSG_GETDEFAULT MSG_GET");
    // The container type is chosen for the message actually answered, which is MSG_GETCURRENT
    // after a reset.
    pCap->ConType = pContainer->GetGetType(getMessage);
    twrc = updatePreDependencies(pContainer);
    if (twrc != TWRC_SUCCESS)
        return twrc;
    // The new block passes to the application only when this method returns without failure.
    pCap->hContainer = pContainer->GetContainer(getMessage);
    // For resolutions and physical sizes, this converts the stored inches into the current units
    // in place.
    twrc = updatePostContainer(pCap);
    if (twrc == TWRC_FAILURE && pCap->hContainer != nullptr)
    {
        // An answer that failed is not handed over: the application would never free it.
        _DSM_Free(pCap->hContainer);
        pCap->hContainer = nullptr;
    }
    return twrc;
}

// This is the one instantiation that dat_capability uses.
template TW_INT16 CTWAINDS_Base::handleCap<CTWAINContainer>(TW_UINT16 MSG, CTWAINContainer* pContainer,
                                                            TW_CAPABILITY* pCap);

// A miss leaves TWCC_CAPUNSUPPORTED. Callers may replace that code with a more specific one, as
// MSG_RESETALL does with TWCC_BADCAP.
CTWAINContainer* CTWAINDS_Base::findCapability(TW_UINT16 capId)
{
    const auto it = m_CapabilityMap.find(capId);
    if (it == m_CapabilityMap.end())
    {
        setConditionCode(TWCC_CAPUNSUPPORTED);
        return nullptr;
    }
    return it->second.get();
}

// In the base both dependency hooks only log and return TWRC_SUCCESS.
TW_INT16 CTWAINDS_Base::updatePreDependencies(CTWAINContainer* pContainer)
{
    logger()->Info("Enter CTWAINDS_Base::updatePreDependencies");
    logger()->Info("Leave CTWAINDS_Base::updatePreDependencies twrc={}", TWRC_SUCCESS);
    return TWRC_SUCCESS;
}

TW_INT16 CTWAINDS_Base::updatePostDependencies(TW_UINT16 MSG, TW_UINT16 capId)
{
    logger()->Info("Enter CTWAINDS_Base::updatePostDependencies");
    logger()->Info("Leave CTWAINDS_Base::updatePostDependencies twrc={}", TWRC_SUCCESS);
    return TWRC_SUCCESS;
}

// Only CAP_XFERCOUNT is checked; ICAP_XFERMECH is logged, and every other capability passes.
// setFileXfer also calls this with a one-value for ICAP_IMAGEFILEFORMAT, which the base accepts.
TW_INT16 CTWAINDS_Base::validateCapabilitySet(TW_UINT16 capId, TW_UINT16 conType, TW_UINT8* pContainer)
{
    if (capId == CAP_XFERCOUNT)
    {
        if (pContainer == nullptr)
        {
            logger()->Error("CTWAINDS_Base::validateCapabilitySet=>CAP_XFERCOUNT without a container");
            setConditionCode(TWCC_BADVALUE);
            return TWRC_FAILURE;
        }
        // Zero-initialised and filled only for a one-value, so no other container type is ever
        // read as one.
        TW_ONEVALUE oneValue{};
        if (conType == TWON_ONEVALUE)
            std::memcpy(&oneValue, pContainer, sizeof oneValue);
        // Item types numbered above TWTY_BOOL, such as TWTY_FIX32 or the string types, are refused
        // as a bad operation rather than a bad value.
        if (conType != TWON_ONEVALUE || oneValue.ItemType > TWTY_BOOL)
        {
            logger()->Error(
                "CTWAINDS_Base::validateCapabilitySet=>CAP_XFERCOUNT takes an integer one-value only");
            setConditionCode(TWCC_CAPBADOPERATION);
            return TWRC_FAILURE;
        }
        // Read by its own item type, as the container will store it: -1 and 65535 both ask for
        // every image; otherwise 1 to 32767 images.
        const int value = CTWAINContainerInt::getValue(&oneValue);
        // For example, TWTY_INT16 -1 and TWTY_UINT16 65535 both pass, 0 is refused, and 40000 is
        // refused.
        if (value != -1 && value != 65535 && (value < 1 || value > 32767))
        {
            logger()->Error("CTWAINDS_Base::validateCapabilitySet=>CAP_XFERCOUNT Value={} refused", value);
            setConditionCode(TWCC_BADVALUE);
            return TWRC_FAILURE;
        }
        logger()->Info("CTWAINDS_Base::validateCapabilitySet=>CAP_XFERCOUNT Value={}", value);
        return TWRC_SUCCESS;
    }

    // The mechanism is read at offset 2, just after the 16-bit item type of the one-value.
    if (capId == ICAP_XFERMECH && conType == TWON_ONEVALUE && pContainer != nullptr)
    {
        // Only logged: whether the mechanism is offered is the container's business.
        TW_UINT32 mechanism = 0;
        std::memcpy(&mechanism, pContainer + 2, sizeof mechanism);
        switch (mechanism)
        {
        case TWSX_NATIVE:
            logger()->Info("CTWAINDS_Base::validateCapabilitySet=>ICAP_XFERMECH=TWSX_NATIVE");
            break;
        case TWSX_FILE:
            logger()->Info("CTWAINDS_Base::validateCapabilitySet=>ICAP_XFERMECH=TWSX_FILE");
            break;
        case TWSX_MEMORY:
            logger()->Info("CTWAINDS_Base::validateCapabilitySet=>ICAP_XFERMECH=TWSX_MEMORY");
            break;
        case TWSX_MEMFILE:
            logger()->Info("CTWAINDS_Base::validateCapabilitySet=>ICAP_XFERMECH=TWSX_MEMFILE");
            break;
        default:
            logger()->Info("CTWAINDS_Base::validateCapabilitySet=>ICAP_XFERMECH={}", mechanism);
            break;
        }
    }
    return TWRC_SUCCESS;
}

// Each of the three lookups stands alone. One that fails leaves its output untouched and sets
// TWCC_OPERATIONERROR, while the others are still filled in.
TW_INT16 CTWAINDS_Base::getCurrentUnits(int& units, float& xResolution, float& yResolution)
{
    TW_INT16 twrc = TWRC_SUCCESS;

    auto* pUnits = dynamic_cast<CTWAINContainerInt*>(findCapability(ICAP_UNITS));
    int currentUnits = 0;
    if (pUnits != nullptr && pUnits->GetCurrent(currentUnits))
    {
        units = currentUnits;
    }
    else
    {
        logger()->Error("CTWAINDS_Base::getCurrentUnits no current ICAP_UNITS");
        setConditionCode(TWCC_OPERATIONERROR);
        twrc = TWRC_FAILURE;
    }

    // The entries hold references to the caller's outputs, so the loop writes the X and Y
    // resolutions straight into them.
    const struct
    {
        TW_UINT16 capId;
        float& value;
    } resolutions[] = {{ICAP_XRESOLUTION, xResolution}, {ICAP_YRESOLUTION, yResolution}};
    for (const auto& resolution : resolutions)
    {
        auto* pResolution = dynamic_cast<CTWAINContainerFix32*>(findCapability(resolution.capId));
        float current = 0.0f;
        if (pResolution != nullptr && pResolution->GetCurrent(current))
        {
            resolution.value = current;
        }
        else
        {
            logger()->Error("CTWAINDS_Base::getCurrentUnits no current {}",
                            convertCAP_toString(resolution.capId));
            setConditionCode(TWCC_OPERATIONERROR);
            twrc = TWRC_FAILURE;
        }
    }
    return twrc;
}

// Only resolutions and physical sizes are converted. Their items are copied into a new block in
// the stored units, and the application's block is left unchanged.
TW_INT16 CTWAINDS_Base::updatePreContainer(TW_CAPABILITY* pCap)
{
    CContainerBlock block(pCap->hContainer);
    if (!block.isOpen())
    {
        logger()->Error("CTWAINDS_Base::updatePreContainer CapID={}: the container cannot be locked",
                        pCap->Cap);
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    const bool bResolution = isResolution(pCap->Cap);
    // For every other capability the request keeps the application's handle, so ConvertedCopy has
    // nothing to free.
    if (!bResolution && !isPhysicalSize(pCap->Cap))
        return TWRC_SUCCESS;

    // From the current units back to what the containers keep.
    std::function<TW_FIX32(TW_FIX32)> toContainer;
    if (bResolution)
    {
        auto* pUnits = dynamic_cast<CTWAINContainerInt*>(findCapability(ICAP_UNITS));
        int units = 0;
        if (pUnits == nullptr || !pUnits->GetCurrent(units))
        {
            logger()->Error("CTWAINDS_Base::updatePreContainer no current ICAP_UNITS");
            setConditionCode(TWCC_OPERATIONERROR);
            return TWRC_FAILURE;
        }
        // A resolution in pixels has no inch equivalent to store, so it is refused with
        // TWCC_CAPSEQERROR.
        if (units == TWUN_PIXELS)
        {
            logger()->Error("CTWAINDS_Base::updatePreContainer a resolution cannot be set in pixels");
            setConditionCode(TWCC_CAPSEQERROR);
            return TWRC_FAILURE;
        }
        // Dots per unit become dots per inch: the inverse of converting a length.
        toContainer = [units](TW_FIX32 value) { return ConvertUnits(value, TWUN_INCHES, units, 1.0f); };
    }
    else
    {
        int units = 0;
        float xResolution = 0.0f;
        float yResolution = 0.0f;
        const TW_INT16 twrc = getCurrentUnits(units, xResolution, yResolution);
        if (twrc != TWRC_SUCCESS)
            return twrc;
        // A width uses the X resolution and a height uses the Y resolution.
        const float resolution = pCap->Cap == ICAP_PHYSICALWIDTH ? xResolution : yResolution;
        toContainer = [units, resolution](TW_FIX32 value)
        { return ConvertUnits(value, units, TWUN_INCHES, resolution); };
    }

    if (pCap->ConType != TWON_ONEVALUE && pCap->ConType != TWON_ENUMERATION)
        return TWRC_SUCCESS; // the container refuses what it does not take

    // A one-value's item starts right after its 16-bit item type. An enumeration's items start
    // after its fixed fields.
    const std::size_t itemsAt = pCap->ConType == TWON_ONEVALUE ? 2 : kEnumerationItems;
    if (!block.holds(itemsAt))
    {
        logger()->Error(
            "CTWAINDS_Base::updatePreContainer CapID={}: the container is shorter than its fields",
            pCap->Cap);
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    // The first 16 bits are the item type in both one-values and enumerations, and only TWTY_FIX32
    // can be converted.
    if (block.u16(0) != TWTY_FIX32)
    {
        logger()->Error("CTWAINDS_Base::updatePreContainer CapID={}: item type {} not taken", pCap->Cap,
                        block.u16(0));
        setConditionCode(TWCC_CAPBADOPERATION);
        return TWRC_FAILURE;
    }
    // The item count of an enumeration is read at offset 2. It is held in 64 bits so that count
    // times item size cannot overflow.
    const std::uint64_t count = pCap->ConType == TWON_ONEVALUE ? 1 : block.u32(2);
    if (!block.holdsItems(itemsAt, count, kFix32Size))
    {
        logger()->Error("CTWAINDS_Base::updatePreContainer CapID={}: {} items do not fit the container",
                        pCap->Cap, count);
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }

    // For example, a one-value gives 2 + 1 × 4 = 6 bytes, and an enumeration of three items gives
    // kEnumerationItems + 12.
    const auto size = static_cast<TW_UINT32>(itemsAt + count * kFix32Size);
    // The fixed fields are copied as they are, and then only the items are converted.
    const TW_HANDLE converted = CContainerBlock::build(size,
                                                       [&](TW_UINT8* data)
                                                       {
                                                           std::memcpy(data, block.at(0), size);
                                                           convertItems(data + itemsAt, count, toContainer);
                                                       });
    if (converted == nullptr)
    {
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    // Only the copied record is redirected; pCap in handleCap still points at the application's
    // block.
    pCap->hContainer = converted;
    return TWRC_SUCCESS;
}

// The answer just built by GetContainer is converted in place, from the stored inches into the
// current units.
TW_INT16 CTWAINDS_Base::updatePostContainer(TW_CAPABILITY* pCap)
{
    CContainerBlock block(pCap->hContainer);
    // This check comes before the capability is filtered, so a null answer fails for every
    // capability. handleCap then has nothing to free.
    if (!block.isOpen())
    {
        logger()->Error("CTWAINDS_Base::updatePostContainer CapID={}: no answer to convert", pCap->Cap);
        setConditionCode(TWCC_LOWMEMORY);
        return TWRC_FAILURE;
    }
    const bool bResolution = isResolution(pCap->Cap);
    if (!bResolution && !isPhysicalSize(pCap->Cap))
        return TWRC_SUCCESS;

    int units = TWUN_INCHES;
    float xResolution = 0.0f;
    float yResolution = 0.0f;
    const TW_INT16 twrc = getCurrentUnits(units, xResolution, yResolution);
    if (twrc != TWRC_SUCCESS)
        return twrc;
    const float resolution =
        pCap->Cap == ICAP_XRESOLUTION || pCap->Cap == ICAP_PHYSICALWIDTH ? xResolution : yResolution;

    // A physical size must answer as a one-value. Anything else fails, and handleCap frees the
    // answer.
    if (!bResolution && pCap->ConType != TWON_ONEVALUE)
    {
        logger()->Error("CTWAINDS_Base::updatePostContainer CapID={}: a size answers a one-value", pCap->Cap);
        setConditionCode(TWCC_OPERATIONERROR);
        return TWRC_FAILURE;
    }
    // Resolution answers in a range or array are passed back unconverted.
    if (pCap->ConType != TWON_ONEVALUE && pCap->ConType != TWON_ENUMERATION)
        return TWRC_SUCCESS;

    const std::size_t itemsAt = pCap->ConType == TWON_ONEVALUE ? 2 : kEnumerationItems;
    // The count is read only after the fields are known to be present; otherwise it stays 0 and
    // the check below refuses the answer.
    const std::uint64_t count = !block.holds(itemsAt) ? 0 : pCap->ConType == TWON_ONEVALUE ? 1 : block.u32(2);
    if (!block.holds(itemsAt) || block.u16(0) != TWTY_FIX32 || !block.holdsItems(itemsAt, count, kFix32Size))
    {
        logger()->Error("CTWAINDS_Base::updatePostContainer CapID={}: the answer holds no TWTY_FIX32 items",
                        pCap->Cap);
        setConditionCode(TWCC_BADVALUE);
        return TWRC_FAILURE;
    }
    // The block is our own answer, locked for writing.
    auto* items = const_cast<TW_UINT8*>(block.at(itemsAt));
    // Resolutions go from dots per inch to dots per current unit. Sizes go from inches to the
    // current unit.
    if (bResolution)
        convertItems(items, count,
                     [units, resolution](TW_FIX32 value)
                     { return ConvertUnits(value, units, TWUN_INCHES, resolution); });
    else
        convertItems(items, count,
                     [units, resolution](TW_FIX32 value)
                     { return ConvertUnits(value, TWUN_INCHES, units, resolution); });
    return TWRC_SUCCESS;
}

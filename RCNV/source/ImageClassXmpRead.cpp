// Reading the XMP rating of an image file for the shooting-condition pass.
#include "ImageClass.h"

// The XMP packet reader has not been written yet: every file reads as one without a packet.
RCNVResultCode ImageClass::GetRating(long* rating, std::ifstream& /*stream*/,
                                     const std::string& /*extension*/) {
    if (rating != nullptr) {
        *rating = 0;
    }
    m_lComXMPFlg = 0;
    return RCNV_OK;
}

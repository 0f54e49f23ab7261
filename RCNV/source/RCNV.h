/* RCNV: the conversion library's exported C interface. Every function returns a result code. */
#ifndef RCNV_H
#define RCNV_H

#ifdef __cplusplus
extern "C" {
#endif

#define RCNV_EXPORT __attribute__((visibility("default")))

/* Result codes. Values not listed are the camera SDK's own error numbers, passed through. */
typedef long RCNVResultCode;
#define RCNV_OK 0L
#define RCNV_ERR_STATE 0x1001L
#define RCNV_ERR_PARAM 0x1002L
#define RCNV_ERR_UNAVAILABLE 0x1003L
#define RCNV_ERR_LOADLIB_FAIL 0x1004L
#define RCNV_ERR_UNSUPPORTED 0x1005L
#define RCNV_ERR_BUSY 0x1006L
#define RCNV_ERR_INVALID_CAMERAMODE 0x1015L
#define RCNV_ERR_NO_CAMERA 0x2001L
#define RCNV_ERR_TIMEOUT 0x2002L
#define RCNV_ERR_COMBINATION 0x2003L
#define RCNV_ERR_WRITE 0x2004L
#define RCNV_ERR_UNKNOWN 0x9100L
#define RCNV_ERR_SETTINGFILES 0x90001L
#define RCNV_ERR_PROFILE 0x90002L
#define RCNV_ERR_CAPABILITY 0x90003L
#define RCNV_ERR_CAPABILITY_NOT_EXIST 0x90004L
#define RCNV_ERR_FILE_OPEN 0x91001L
#define RCNV_ERR_FILE_READ 0x91002L
#define RCNV_ERR_FILE_DELETE 0x91003L
#define RCNV_ERR_FILE_RENAME 0x91004L
#define RCNV_ERR_CROP_AREA 0x91005L
#define RCNV_ERR_CROP_EDGE 0x91006L

#ifdef __cplusplus
}
#endif

#endif /* RCNV_H */

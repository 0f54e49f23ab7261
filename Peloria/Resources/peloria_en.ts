<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="BUTTON_CANCEL">
        <source>BUTTON_CANCEL</source>
        <translation>Cancel</translation>
    </message>
    <message id="BUTTON_DELETE">
        <source>BUTTON_DELETE</source>
        <translation>Move to Trash</translation>
    </message>
    <message id="BUTTON_OK">
        <source>BUTTON_OK</source>
        <translation>OK</translation>
    </message>
    <message id="BUTTON_SAVE">
        <source>BUTTON_SAVE</source>
        <translation>Save</translation>
    </message>
    <message id="BUTTON_SAVE_AS">
        <source>BUTTON_SAVE_AS</source>
        <translation>Save As…</translation>
    </message>
    <message id="BUTTON_SKIP">
        <source>BUTTON_SKIP</source>
        <translation>Skip</translation>
    </message>
    <message id="CAMERA_PROFILE_COPY_BUTTON">
        <source>CAMERA_PROFILE_COPY_BUTTON</source>
        <translation>Copy to Camera</translation>
    </message>
    <message id="CAMERA_PROFILE_COPY_DESTINATION_TITLE">
        <source>CAMERA_PROFILE_COPY_DESTINATION_TITLE</source>
        <translation>Custom setting</translation>
    </message>
    <message id="CAMERA_PROFILE_COPY_TITLE">
        <source>CAMERA_PROFILE_COPY_TITLE</source>
        <translation>Copy to Camera</translation>
    </message>
    <message id="CAMERA_PROFILE_CUSTOMNAME_TITLE">
        <source>CAMERA_PROFILE_CUSTOMNAME_TITLE</source>
        <translation>Name</translation>
    </message>
    <message id="CAMERA_PROFILE_CUSTOM_ROW_TITLE">
        <source>CAMERA_PROFILE_CUSTOM_ROW_TITLE</source>
        <translation>C%1</translation>
    </message>
    <message id="CAMERA_PROFILE_DESTINATION_CURRENT">
        <source>CAMERA_PROFILE_DESTINATION_CURRENT</source>
        <translation>Current camera settings</translation>
    </message>
    <message id="CAMERA_PROFILE_DESTINATION_CUSTOM">
        <source>CAMERA_PROFILE_DESTINATION_CUSTOM</source>
        <translation>Custom setting of the camera</translation>
    </message>
    <message id="CAMERA_PROFILE_DESTINATION_TITLE">
        <source>CAMERA_PROFILE_DESTINATION_TITLE</source>
        <translation>Copy the settings to:</translation>
    </message>
    <message id="CAMERA_PROFILE_FS_TITLE">
        <source>CAMERA_PROFILE_FS_TITLE</source>
        <translation>Setting</translation>
    </message>
    <message id="CAMERA_PROFILE_TITLE">
        <source>CAMERA_PROFILE_TITLE</source>
        <translation>Camera Custom Settings</translation>
    </message>
    <message id="CONFIRM_STOP_TITLE_CONVERT">
        <source>CONFIRM_STOP_TITLE_CONVERT</source>
        <translation>Stop converting?</translation>
    </message>
    <message id="CONFIRM_STOP_TITLE_COPY">
        <source>CONFIRM_STOP_TITLE_COPY</source>
        <translation>Stop saving copies?</translation>
    </message>
    <message id="CONFIRM_STOP_TITLE_DELETE">
        <source>CONFIRM_STOP_TITLE_DELETE</source>
        <translation>Stop deleting?</translation>
    </message>
    <message id="CONFIRM_ALERT_TITLE_MSG">
        <source>CONFIRM_ALERT_TITLE_MSG</source>
        <translation>Stop converting? The images converted so far are kept.</translation>
    </message>
    <message id="CONTEXTMENU_CONVERT">
        <source>CONTEXTMENU_CONVERT</source>
        <translation>Convert</translation>
    </message>
    <message id="CONTEXTMENU_COPY_CONVERSION_PROFILE">
        <source>CONTEXTMENU_COPY_CONVERSION_PROFILE</source>
        <translation>Copy Conversion Settings</translation>
    </message>
    <message id="CONTEXTMENU_PASTE_CONVERSION_PROFILE">
        <source>CONTEXTMENU_PASTE_CONVERSION_PROFILE</source>
        <translation>Paste Conversion Settings</translation>
    </message>
    <message id="CROP_CONFIRM_MSG">
        <source>CROP_CONFIRM_MSG</source>
        <translation>Save the cropped image?</translation>
    </message>
    <message id="CROP_CONFIRM_MSG_SIZE">
        <source>CROP_CONFIRM_MSG_SIZE</source>
        <translation>%1 × %2 pixels</translation>
    </message>
    <message id="CROP_CONFIRM_TITLE">
        <source>CROP_CONFIRM_TITLE</source>
        <translation>Crop</translation>
    </message>
    <message id="CROP_OVERWRITE_CONFIRM_MSG">
        <source>CROP_OVERWRITE_CONFIRM_MSG</source>
        <translation>The original file will be replaced by the cropped image. Continue?</translation>
    </message>
    <message id="CROP_OVERWRITE_CONFIRM_TITLE">
        <source>CROP_OVERWRITE_CONFIRM_TITLE</source>
        <translation>Overwrite</translation>
    </message>
    <message id="CUSTOM_PROFILE_NAME_CHANGE_LIMIT_MESSAGE">
        <source>CUSTOM_PROFILE_NAME_CHANGE_LIMIT_MESSAGE</source>
        <translation>Up to 25 letters, digits and symbols.</translation>
    </message>
    <message id="CUSTOM_PROFILE_NAME_CHANGE_MESSAGE">
        <source>CUSTOM_PROFILE_NAME_CHANGE_MESSAGE</source>
        <translation>Enter a new name for the custom setting.</translation>
    </message>
    <message id="CUSTOM_PROFILE_NAME_CHANGE_RULE">
        <source>CUSTOM_PROFILE_NAME_CHANGE_RULE</source>
        <translation>Allowed: the letters A-Z and a-z, digits, the space and !#$%&amp;'+=-@;()[],_{}.*:&lt;&gt;?^`~|/&quot;\¥</translation>
    </message>
    <message id="CUSTOM_PROFILE_NAME_CHANGE_TITLE">
        <source>CUSTOM_PROFILE_NAME_CHANGE_TITLE</source>
        <translation>Rename Custom Setting</translation>
    </message>
    <message id="CUSTOM_PROFILE_NAME_VALUE_NOTIFY">
        <source>CUSTOM_PROFILE_NAME_VALUE_NOTIFY</source>
        <translation>The name is too long or holds characters that are not allowed.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_CONFIRM_CANCEL">
        <source>ERROR_ALERT_MESSAGE_CONFIRM_CANCEL</source>
        <translation>Stop now? The images already processed stay as they are.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_COPY_FAILED">
        <source>ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_COPY_FAILED</source>
        <translation>The settings could not be copied to the camera.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_COPY_NO_PROFILE">
        <source>ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_COPY_NO_PROFILE</source>
        <translation>The settings could not be copied to the camera: the file has no conversion settings of its own. Change a setting of the file first.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_COPY_UNREADABLE">
        <source>ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_COPY_UNREADABLE</source>
        <translation>The settings could not be copied to the camera: the file's conversion settings cannot be read.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_NAMECHANGE_FAILED">
        <source>ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_NAMECHANGE_FAILED</source>
        <translation>The custom setting could not be renamed.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_CAPABILITY_NOT_EXIST_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_CAPABILITY_NOT_EXIST_MSG</source>
        <translation>This camera is not supported by this version of the application.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_CHANGE_NOT_STORED_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_CHANGE_NOT_STORED_MSG</source>
        <translation>The settings change of the image could not be saved and has been discarded. The image is shown with its saved settings.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_COMBINATION_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_COMBINATION_MSG</source>
        <translation>This combination of settings is not allowed.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_CONVERTED_WITHOUT_CHANGE_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_CONVERTED_WITHOUT_CHANGE_MSG</source>
        <translation>The settings change of the image could not be saved. The image is converted with its saved settings, without the change.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_DUPLICATE_PROFILE_NAME_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_DUPLICATE_PROFILE_NAME_MSG</source>
        <translation>A profile of this name exists already. Replace it?</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_DUPLICATE_PROFILE_NAME_TITLE">
        <source>ERROR_ALERT_MESSAGE_ERROR_DUPLICATE_PROFILE_NAME_TITLE</source>
        <translation>Replace Profile</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_FAILED_PASTE_PROFILE_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_FAILED_PASTE_PROFILE_MSG</source>
        <translation>The conversion settings could not be pasted into these files:</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_FILE_DELETE_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_FILE_DELETE_MSG</source>
        <translation>The file could not be moved to the Trash.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_FILE_OPEN_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_FILE_OPEN_MSG</source>
        <translation>The file could not be opened.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_FILE_READ_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_FILE_READ_MSG</source>
        <translation>The file could not be read.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_FILE_RENAME_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_FILE_RENAME_MSG</source>
        <translation>The file could not be renamed.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_FILE_UNMATCH">
        <source>ERROR_ALERT_MESSAGE_ERROR_FILE_UNMATCH</source>
        <translation>The crop frame does not fit the image. Nothing was saved.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_FILE_WRITE_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_FILE_WRITE_MSG</source>
        <translation>The file could not be written.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_NO_CAMERA">
        <source>ERROR_ALERT_MESSAGE_ERROR_NO_CAMERA</source>
        <translation>No camera is connected.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_NO_EDITED_FILE_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_NO_EDITED_FILE_MSG</source>
        <translation>No RAW file is being edited, so no profile can be made from its settings. Nothing was saved or applied. Show a RAW file and try again.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_PROFILE_LINK_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_PROFILE_LINK_MSG</source>
        <translation>The settings file of this image is a link to another file. It was not written, so that the file it links to stays as it is.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_PROFILE_NOT_REPLACED_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_PROFILE_NOT_REPLACED_MSG</source>
        <translation>The settings file of this image cannot be read, and it could not be moved to the Trash (it is not a file you may write, or the Trash did not take it). It was left as it is and not written.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_PROFILE_SAVE_FAILED">
        <source>ERROR_ALERT_MESSAGE_ERROR_PROFILE_SAVE_FAILED</source>
        <translation>The conversion profile could not be saved.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_PROFILE_TRASHED_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_PROFILE_TRASHED_MSG</source>
        <translation>The settings file of this image could not be read. It was moved to the Trash and the new settings were written in its place.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_PROFILE_UNREADABLE_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_PROFILE_UNREADABLE_MSG</source>
        <translation>The settings file of this image cannot be read. Its settings are not shown, and the image is not converted until it is replaced. The next change moves it to the Trash.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_SETTINGFILES_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_SETTINGFILES_MSG</source>
        <translation>The settings files of the application are missing or damaged. Please reinstall it.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_USER_PROFILE_LINK_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_USER_PROFILE_LINK_MSG</source>
        <translation>This user profile is a link to another file. It was not saved, so that the file it links to stays as it is.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_USER_PROFILE_UNREADABLE_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_USER_PROFILE_UNREADABLE_MSG</source>
        <translation>This user profile cannot be read, so it cannot be applied, renamed or copied to the camera. Save a profile under its name to replace it, or delete it.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_WRITE_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_WRITE_MSG</source>
        <translation>The image could not be written. Check the free space and the permissions of the folder.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_WRITE_READ_ONLY_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_WRITE_READ_ONLY_MSG</source>
        <translation>This file could not be written: its disk is read-only. Save it on another disk.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_WRITE_FOLDER_GONE_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_WRITE_FOLDER_GONE_MSG</source>
        <translation>This file could not be written: its folder is not there any more.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_WRITE_NAME_TOO_LONG_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_WRITE_NAME_TOO_LONG_MSG</source>
        <translation>This file could not be written: its name is too long for the disk. Give the image a shorter name and try again.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_WRITE_NOT_A_FILE_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_WRITE_NOT_A_FILE_MSG</source>
        <translation>This file could not be written: a folder or another item that is not a file has its name. Move or rename that item and try again.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_PERMISSION_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_PERMISSION_MSG</source>
        <translation>This file could not be written: you do not have permission to write it or its folder. Change the permissions, or work in a folder you may write to.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_SPACE_MSG">
        <source>ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_SPACE_MSG</source>
        <translation>This file could not be written: the disk is full. Free some space on it and try again.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_STORES_RESET">
        <source>ERROR_ALERT_MESSAGE_STORES_RESET</source>
        <translation>These settings could not be read and are back to their defaults. The unreadable files were kept aside:</translation>
    </message>
    <message id="STORE_NAME_PREFERENCES">
        <source>STORE_NAME_PREFERENCES</source>
        <translation>Preferences</translation>
    </message>
    <message id="STORE_NAME_LAYOUT">
        <source>STORE_NAME_LAYOUT</source>
        <translation>Window layout, sort order and filter</translation>
    </message>
    <message id="STORE_NAME_FOLDER_HISTORY">
        <source>STORE_NAME_FOLDER_HISTORY</source>
        <translation>Recent folders</translation>
    </message>
    <message id="STORE_NAME_ACTIVE_IMAGES">
        <source>STORE_NAME_ACTIVE_IMAGES</source>
        <translation>The file last shown in each folder</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH">
        <source>ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH</source>
        <translation>The application ended unexpectedly while it was reading the folder
%1
Read the folder again?</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH_CANCEL">
        <source>ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH_CANCEL</source>
        <translation>Choose Another Folder</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH_CONTINUE">
        <source>ERROR_ALERT_MESSAGE_FOLDER_LOAD_CRASH_CONTINUE</source>
        <translation>Read Again</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_HELP_OPEN_FAILED">
        <source>ERROR_ALERT_MESSAGE_HELP_OPEN_FAILED</source>
        <translation>The help page could not be opened. Either the page is missing from the installation or no web browser is set up to show it.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_INVALID_CAMERAMODE_MSG">
        <source>ERROR_ALERT_MESSAGE_INVALID_CAMERAMODE_MSG</source>
        <translation>Set the camera to RAW conversion mode.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_LAUNCH_FAILED_MSG">
        <source>ERROR_ALERT_MESSAGE_LAUNCH_FAILED_MSG</source>
        <translation>The application is running already.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_LOADLIB_FAIL_MSG">
        <source>ERROR_ALERT_MESSAGE_LOADLIB_FAIL_MSG</source>
        <translation>The conversion library could not be loaded.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_NOT_EXIST_FOLDER">
        <source>ERROR_ALERT_MESSAGE_NOT_EXIST_FOLDER</source>
        <translation>This folder does not exist any more:</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_REVEAL_FAILED">
        <source>ERROR_ALERT_MESSAGE_REVEAL_FAILED</source>
        <translation>The files could not be shown in the file manager. No file manager or folder handler is set up to show them.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_UNSUPPORTED_MSG">
        <source>ERROR_ALERT_MESSAGE_UNSUPPORTED_MSG</source>
        <translation>This file cannot be converted by the connected camera.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_WARN_CAMERA_PROFILE_REJECT">
        <source>ERROR_ALERT_MESSAGE_WARN_CAMERA_PROFILE_REJECT</source>
        <translation>The camera does not support some of these settings; they were not copied.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_WARN_MINIMUM_CROP_FRAME">
        <source>ERROR_ALERT_MESSAGE_WARN_MINIMUM_CROP_FRAME</source>
        <translation>The crop frame is very small. Crop anyway?</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_WARN_OS_10_15_2">
        <source>ERROR_ALERT_MESSAGE_WARN_OS_10_15_2</source>
        <translation>This version of the operating system has a known problem with camera connections. Please update it.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_WARN_PERMISSIONS">
        <source>ERROR_ALERT_MESSAGE_WARN_PERMISSIONS</source>
        <translation>The application may not access your photo library.</translation>
    </message>
    <message id="ERROR_ALERT_MESSAGE_WARN_PERMISSIONS2">
        <source>ERROR_ALERT_MESSAGE_WARN_PERMISSIONS2</source>
        <translation>Allow the access in the system settings.</translation>
    </message>
    <message id="ERROR_ALERT_TITLE_CONVERT_IMAGE_MSG">
        <source>ERROR_ALERT_TITLE_CONVERT_IMAGE_MSG</source>
        <translation>Conversion Error</translation>
    </message>
    <message id="ERROR_COUNT">
        <source>ERROR_COUNT</source>
        <translation>%1 files could not be processed</translation>
    </message>
    <message id="ERROR_COUNT_1">
        <source>ERROR_COUNT_1</source>
        <translation>%1 file could not be processed</translation>
    </message>
    <message id="ERROR_LIST_PROFILE_NOT_COPIED">
        <source>ERROR_LIST_PROFILE_NOT_COPIED</source>
        <translation>the settings file cannot be read; its image was copied without it</translation>
    </message>
    <message id="ERROR_LIST_PROFILE_UNREADABLE">
        <source>ERROR_LIST_PROFILE_UNREADABLE</source>
        <translation>its settings file cannot be read</translation>
    </message>
    <message id="ERROR_LIST_WRITE_READ_ONLY">
        <source>ERROR_LIST_WRITE_READ_ONLY</source>
        <translation>its disk is read-only</translation>
    </message>
    <message id="ERROR_LIST_WRITE_FOLDER_GONE">
        <source>ERROR_LIST_WRITE_FOLDER_GONE</source>
        <translation>its folder is not there any more</translation>
    </message>
    <message id="ERROR_LIST_WRITE_NAME_TOO_LONG">
        <source>ERROR_LIST_WRITE_NAME_TOO_LONG</source>
        <translation>its output's name would be too long</translation>
    </message>
    <message id="ERROR_LIST_WRITE_NOT_A_FILE">
        <source>ERROR_LIST_WRITE_NOT_A_FILE</source>
        <translation>an item that is not a file has its output's name</translation>
    </message>
    <message id="ERROR_LIST_WRITE_NO_PERMISSION">
        <source>ERROR_LIST_WRITE_NO_PERMISSION</source>
        <translation>no permission to write into its folder</translation>
    </message>
    <message id="ERROR_LIST_WRITE_NO_SPACE">
        <source>ERROR_LIST_WRITE_NO_SPACE</source>
        <translation>the disk is full</translation>
    </message>
    <message id="ERROR_TITLE_MSG">
        <source>ERROR_TITLE_MSG</source>
        <translation>Error</translation>
    </message>
    <message id="Exif_Param_Artist">
        <source>Exif_Param_Artist</source>
        <translation>Artist</translation>
    </message>
    <message id="Exif_Param_CameraSerial">
        <source>Exif_Param_CameraSerial</source>
        <translation>Camera serial number</translation>
    </message>
    <message id="Exif_Param_Clarity">
        <source>Exif_Param_Clarity</source>
        <translation>Clarity</translation>
    </message>
    <message id="Exif_Param_ColorLustreBlue">
        <source>Exif_Param_ColorLustreBlue</source>
        <translation>Blue lustre</translation>
    </message>
    <message id="Exif_Param_ColorLustreEffect">
        <source>Exif_Param_ColorLustreEffect</source>
        <translation>Colour lustre</translation>
    </message>
    <message id="Exif_Param_ColorMode">
        <source>Exif_Param_ColorMode</source>
        <translation>Tone style mode</translation>
    </message>
    <message id="Exif_Param_Comment">
        <source>Exif_Param_Comment</source>
        <translation>Comment</translation>
    </message>
    <message id="Exif_Param_CompositeImage">
        <source>Exif_Param_CompositeImage</source>
        <translation>Composite image</translation>
    </message>
    <message id="Exif_Param_Copyright1">
        <source>Exif_Param_Copyright1</source>
        <translation>Copyright (photographer)</translation>
    </message>
    <message id="Exif_Param_Copyright2">
        <source>Exif_Param_Copyright2</source>
        <translation>Copyright (editor)</translation>
    </message>
    <message id="Exif_Param_DigitalTeleConv">
        <source>Exif_Param_DigitalTeleConv</source>
        <translation>Digital teleconverter</translation>
    </message>
    <message id="Exif_Param_DynamicRange">
        <source>Exif_Param_DynamicRange</source>
        <translation>Dynamic range</translation>
    </message>
    <message id="Exif_Param_ExposureProgram">
        <source>Exif_Param_ExposureProgram</source>
        <translation>Exposure mode</translation>
    </message>
    <message id="Exif_Param_FocusAreaPosition">
        <source>Exif_Param_FocusAreaPosition</source>
        <translation>Focus area</translation>
    </message>
    <message id="Exif_Param_FocusMode">
        <source>Exif_Param_FocusMode</source>
        <translation>Focus mode</translation>
    </message>
    <message id="Exif_Param_FocusPriority">
        <source>Exif_Param_FocusPriority</source>
        <translation>Focus priority</translation>
    </message>
    <message id="Exif_Param_GrainEffect">
        <source>Exif_Param_GrainEffect</source>
        <translation>Grain</translation>
    </message>
    <message id="Exif_Param_GrainEffectSize">
        <source>Exif_Param_GrainEffectSize</source>
        <translation>Grain size</translation>
    </message>
    <message id="Exif_Param_HDRMode">
        <source>Exif_Param_HDRMode</source>
        <translation>HDR</translation>
    </message>
    <message id="Exif_Param_HighlightTone">
        <source>Exif_Param_HighlightTone</source>
        <translation>Highlights</translation>
    </message>
    <message id="Exif_Param_ImageQuality">
        <source>Exif_Param_ImageQuality</source>
        <translation>Image quality</translation>
    </message>
    <message id="Exif_Param_Lens">
        <source>Exif_Param_Lens</source>
        <translation>Lens</translation>
    </message>
    <message id="Exif_Param_LensRevolvingAngle">
        <source>Exif_Param_LensRevolvingAngle</source>
        <translation>Lens rotation</translation>
    </message>
    <message id="Exif_Param_LensRevolvingAngle_Unit">
        <source>Exif_Param_LensRevolvingAngle_Unit</source>
        <translation>°</translation>
    </message>
    <message id="Exif_Param_LensSerial">
        <source>Exif_Param_LensSerial</source>
        <translation>Lens serial number</translation>
    </message>
    <message id="Exif_Param_LensShiftLength">
        <source>Exif_Param_LensShiftLength</source>
        <translation>Lens shift</translation>
    </message>
    <message id="Exif_Param_LensShiftLength_Unit">
        <source>Exif_Param_LensShiftLength_Unit</source>
        <translation> mm</translation>
    </message>
    <message id="Exif_Param_MeteringMode">
        <source>Exif_Param_MeteringMode</source>
        <translation>Metering</translation>
    </message>
    <message id="Exif_Param_MonochromaticColor">
        <source>Exif_Param_MonochromaticColor</source>
        <translation>Monochrome colour</translation>
    </message>
    <message id="Exif_Param_MutiExposure">
        <source>Exif_Param_MutiExposure</source>
        <translation>Multiple exposure</translation>
    </message>
    <message id="Exif_Param_NoiseReduction">
        <source>Exif_Param_NoiseReduction</source>
        <translation>Noise reduction</translation>
    </message>
    <message id="Exif_Param_OAQMode">
        <source>Exif_Param_OAQMode</source>
        <translation>Optical acuity</translation>
    </message>
    <message id="Exif_Param_OutPutDepth">
        <source>Exif_Param_OutPutDepth</source>
        <translation>Bit depth</translation>
    </message>
    <message id="Exif_Param_PortraitEnhancer">
        <source>Exif_Param_PortraitEnhancer</source>
        <translation>Portrait enhancer</translation>
    </message>
    <message id="Exif_Param_RawRecording">
        <source>Exif_Param_RawRecording</source>
        <translation>RAW recording</translation>
    </message>
    <message id="Exif_Param_RegionOfInterestInfo">
        <source>Exif_Param_RegionOfInterestInfo</source>
        <translation>Subject detection</translation>
    </message>
    <message id="Exif_Param_SceneRecognition">
        <source>Exif_Param_SceneRecognition</source>
        <translation>Scene</translation>
    </message>
    <message id="Exif_Param_ShadowTone">
        <source>Exif_Param_ShadowTone</source>
        <translation>Shadows</translation>
    </message>
    <message id="Exif_Param_Sharpness">
        <source>Exif_Param_Sharpness</source>
        <translation>Sharpness</translation>
    </message>
    <message id="Exif_Param_ShutterType">
        <source>Exif_Param_ShutterType</source>
        <translation>Shutter</translation>
    </message>
    <message id="Exif_Param_SmoothSkinEffect">
        <source>Exif_Param_SmoothSkinEffect</source>
        <translation>Smooth skin</translation>
    </message>
    <message id="Exif_Param_ToneStyle">
        <source>Exif_Param_ToneStyle</source>
        <translation>Tone style</translation>
    </message>
    <message id="Exif_Param_WBShift">
        <source>Exif_Param_WBShift</source>
        <translation>WB shift</translation>
    </message>
    <message id="Exif_Param_WhiteBalance">
        <source>Exif_Param_WhiteBalance</source>
        <translation>White balance</translation>
    </message>
    <message id="Exif_Val_ColorSpace_Adobe">
        <source>Exif_Val_ColorSpace_Adobe</source>
        <translation>Adobe RGB</translation>
    </message>
    <message id="Exif_Val_ColorSpace_RGB">
        <source>Exif_Val_ColorSpace_RGB</source>
        <translation>sRGB</translation>
    </message>
    <message id="Exif_Val_CompositeImage_GENERAL">
        <source>Exif_Val_CompositeImage_GENERAL</source>
        <translation>Composite</translation>
    </message>
    <message id="Exif_Val_CompositeImage_NON">
        <source>Exif_Val_CompositeImage_NON</source>
        <translation>None</translation>
    </message>
    <message id="Exif_Val_CompositeImage_SHOOTING">
        <source>Exif_Val_CompositeImage_SHOOTING</source>
        <translation>Composite in camera</translation>
    </message>
    <message id="Exif_Val_DigitalTeleConv_OFF">
        <source>Exif_Val_DigitalTeleConv_OFF</source>
        <translation>Off</translation>
    </message>
    <message id="Exif_Val_DigitalTeleConv_ON">
        <source>Exif_Val_DigitalTeleConv_ON</source>
        <translation>On</translation>
    </message>
    <message id="Exif_Val_DynamicRange_100">
        <source>Exif_Val_DynamicRange_100</source>
        <translation>DR100</translation>
    </message>
    <message id="Exif_Val_DynamicRange_200">
        <source>Exif_Val_DynamicRange_200</source>
        <translation>DR200</translation>
    </message>
    <message id="Exif_Val_DynamicRange_400">
        <source>Exif_Val_DynamicRange_400</source>
        <translation>DR400</translation>
    </message>
    <message id="Exif_Val_DynamicRange_800">
        <source>Exif_Val_DynamicRange_800</source>
        <translation>DR800</translation>
    </message>
    <message id="Exif_Val_ExposureProgram_Expose">
        <source>Exif_Val_ExposureProgram_Expose</source>
        <translation>Aperture priority</translation>
    </message>
    <message id="Exif_Val_ExposureProgram_Manual">
        <source>Exif_Val_ExposureProgram_Manual</source>
        <translation>Manual</translation>
    </message>
    <message id="Exif_Val_ExposureProgram_Normal">
        <source>Exif_Val_ExposureProgram_Normal</source>
        <translation>Program</translation>
    </message>
    <message id="Exif_Val_ExposureProgram_Shutter">
        <source>Exif_Val_ExposureProgram_Shutter</source>
        <translation>Shutter priority</translation>
    </message>
    <message id="Exif_Val_FocusMode_AFC">
        <source>Exif_Val_FocusMode_AFC</source>
        <translation>Continuous AF</translation>
    </message>
    <message id="Exif_Val_FocusMode_AFS">
        <source>Exif_Val_FocusMode_AFS</source>
        <translation>Single AF</translation>
    </message>
    <message id="Exif_Val_FocusMode_MF">
        <source>Exif_Val_FocusMode_MF</source>
        <translation>Manual focus</translation>
    </message>
    <message id="Exif_Val_FocusPriority_Focus">
        <source>Exif_Val_FocusPriority_Focus</source>
        <translation>Focus</translation>
    </message>
    <message id="Exif_Val_FocusPriority_Release">
        <source>Exif_Val_FocusPriority_Release</source>
        <translation>Release</translation>
    </message>
    <message id="Exif_Val_HDR_200">
        <source>Exif_Val_HDR_200</source>
        <translation>HDR 200</translation>
    </message>
    <message id="Exif_Val_HDR_400">
        <source>Exif_Val_HDR_400</source>
        <translation>HDR 400</translation>
    </message>
    <message id="Exif_Val_HDR_800">
        <source>Exif_Val_HDR_800</source>
        <translation>HDR 800</translation>
    </message>
    <message id="Exif_Val_HDR_800PLUS">
        <source>Exif_Val_HDR_800PLUS</source>
        <translation>HDR 800+</translation>
    </message>
    <message id="Exif_Val_HDR_OFF">
        <source>Exif_Val_HDR_OFF</source>
        <translation>Off</translation>
    </message>
    <message id="Exif_Val_ImageQuality_FINE">
        <source>Exif_Val_ImageQuality_FINE</source>
        <translation>Fine</translation>
    </message>
    <message id="Exif_Val_ImageQuality_NORMAL">
        <source>Exif_Val_ImageQuality_NORMAL</source>
        <translation>Normal</translation>
    </message>
    <message id="Exif_Val_ImageQuality_RAW">
        <source>Exif_Val_ImageQuality_RAW</source>
        <translation>Raw</translation>
    </message>
    <message id="Exif_Val_ImageQuality_SUPERFINE">
        <source>Exif_Val_ImageQuality_SUPERFINE</source>
        <translation>Super fine</translation>
    </message>
    <message id="Exif_Val_ImageQuality_TIFFRGB">
        <source>Exif_Val_ImageQuality_TIFFRGB</source>
        <translation>TIFF (RGB)</translation>
    </message>
    <message id="Exif_Val_ImageQuality_TIFFYCC">
        <source>Exif_Val_ImageQuality_TIFFYCC</source>
        <translation>TIFF (YCbCr)</translation>
    </message>
    <message id="Exif_Val_MeteringMode_Average">
        <source>Exif_Val_MeteringMode_Average</source>
        <translation>Average</translation>
    </message>
    <message id="Exif_Val_MeteringMode_Center">
        <source>Exif_Val_MeteringMode_Center</source>
        <translation>Centre-weighted</translation>
    </message>
    <message id="Exif_Val_MeteringMode_MultiSpot">
        <source>Exif_Val_MeteringMode_MultiSpot</source>
        <translation>Multi-spot</translation>
    </message>
    <message id="Exif_Val_MeteringMode_Spot">
        <source>Exif_Val_MeteringMode_Spot</source>
        <translation>Spot</translation>
    </message>
    <message id="Exif_Val_MultiExposure_ADDITIVE">
        <source>Exif_Val_MultiExposure_ADDITIVE</source>
        <translation>Additive</translation>
    </message>
    <message id="Exif_Val_MultiExposure_AVERAGE">
        <source>Exif_Val_MultiExposure_AVERAGE</source>
        <translation>Average</translation>
    </message>
    <message id="Exif_Val_MultiExposure_BRIGHT">
        <source>Exif_Val_MultiExposure_BRIGHT</source>
        <translation>Bright</translation>
    </message>
    <message id="Exif_Val_MultiExposure_DARK">
        <source>Exif_Val_MultiExposure_DARK</source>
        <translation>Dark</translation>
    </message>
    <message id="Exif_Val_OutPutDepth_10bit">
        <source>Exif_Val_OutPutDepth_10bit</source>
        <translation>10-bit</translation>
    </message>
    <message id="Exif_Val_OutPutDepth_14bit">
        <source>Exif_Val_OutPutDepth_14bit</source>
        <translation>14-bit</translation>
    </message>
    <message id="Exif_Val_OutPutDepth_16bit">
        <source>Exif_Val_OutPutDepth_16bit</source>
        <translation>16-bit</translation>
    </message>
    <message id="Exif_Val_OutPutDepth_8bit">
        <source>Exif_Val_OutPutDepth_8bit</source>
        <translation>8-bit</translation>
    </message>
    <message id="Exif_Val_PortraitEnhancer_HARD">
        <source>Exif_Val_PortraitEnhancer_HARD</source>
        <translation>Hard</translation>
    </message>
    <message id="Exif_Val_PortraitEnhancer_MEDIUM">
        <source>Exif_Val_PortraitEnhancer_MEDIUM</source>
        <translation>Medium</translation>
    </message>
    <message id="Exif_Val_PortraitEnhancer_OFF">
        <source>Exif_Val_PortraitEnhancer_OFF</source>
        <translation>Off</translation>
    </message>
    <message id="Exif_Val_PortraitEnhancer_SOFT">
        <source>Exif_Val_PortraitEnhancer_SOFT</source>
        <translation>Soft</translation>
    </message>
    <message id="Exif_Val_RawRecording_COMPRESSED">
        <source>Exif_Val_RawRecording_COMPRESSED</source>
        <translation>Compressed</translation>
    </message>
    <message id="Exif_Val_RawRecording_LOSSLESS_COMPRESSED">
        <source>Exif_Val_RawRecording_LOSSLESS_COMPRESSED</source>
        <translation>Lossless compressed</translation>
    </message>
    <message id="Exif_Val_RawRecording_UNCOMPRESSED">
        <source>Exif_Val_RawRecording_UNCOMPRESSED</source>
        <translation>Uncompressed</translation>
    </message>
    <message id="Exif_Val_RegionOfInterestInfo_ANIMAL">
        <source>Exif_Val_RegionOfInterestInfo_ANIMAL</source>
        <translation>Animal</translation>
    </message>
    <message id="Exif_Val_RegionOfInterestInfo_BIRD">
        <source>Exif_Val_RegionOfInterestInfo_BIRD</source>
        <translation>Bird</translation>
    </message>
    <message id="Exif_Val_RegionOfInterestInfo_CAR">
        <source>Exif_Val_RegionOfInterestInfo_CAR</source>
        <translation>Car</translation>
    </message>
    <message id="Exif_Val_RegionOfInterestInfo_MOTORCYCLE">
        <source>Exif_Val_RegionOfInterestInfo_MOTORCYCLE</source>
        <translation>Motorcycle</translation>
    </message>
    <message id="Exif_Val_RegionOfInterestInfo_PERSON">
        <source>Exif_Val_RegionOfInterestInfo_PERSON</source>
        <translation>Person</translation>
    </message>
    <message id="Exif_Val_RegionOfInterestInfo_PLANE">
        <source>Exif_Val_RegionOfInterestInfo_PLANE</source>
        <translation>Plane</translation>
    </message>
    <message id="Exif_Val_RegionOfInterestInfo_TRAIN">
        <source>Exif_Val_RegionOfInterestInfo_TRAIN</source>
        <translation>Train</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_AUTO">
        <source>Exif_Val_SceneRecognition_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_BACKLIGHT">
        <source>Exif_Val_SceneRecognition_BACKLIGHT</source>
        <translation>Backlight</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_BEACH">
        <source>Exif_Val_SceneRecognition_BEACH</source>
        <translation>Beach</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_LANDSCAPE">
        <source>Exif_Val_SceneRecognition_LANDSCAPE</source>
        <translation>Landscape</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_LEAF">
        <source>Exif_Val_SceneRecognition_LEAF</source>
        <translation>Leaf</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_MACRO">
        <source>Exif_Val_SceneRecognition_MACRO</source>
        <translation>Macro</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_MOVING">
        <source>Exif_Val_SceneRecognition_MOVING</source>
        <translation>Moving</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_NIGHT">
        <source>Exif_Val_SceneRecognition_NIGHT</source>
        <translation>Night</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_PERSON">
        <source>Exif_Val_SceneRecognition_PERSON</source>
        <translation>Person</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_SKY">
        <source>Exif_Val_SceneRecognition_SKY</source>
        <translation>Sky</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_SNOW">
        <source>Exif_Val_SceneRecognition_SNOW</source>
        <translation>Snow</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_SUNSET">
        <source>Exif_Val_SceneRecognition_SUNSET</source>
        <translation>Sunset</translation>
    </message>
    <message id="Exif_Val_SceneRecognition_TRIPOD_NIGHT">
        <source>Exif_Val_SceneRecognition_TRIPOD_NIGHT</source>
        <translation>Night on tripod</translation>
    </message>
    <message id="Exif_Val_ShutterType_EF">
        <source>Exif_Val_ShutterType_EF</source>
        <translation>Electronic first curtain</translation>
    </message>
    <message id="Exif_Val_ShutterType_ES">
        <source>Exif_Val_ShutterType_ES</source>
        <translation>Electronic</translation>
    </message>
    <message id="Exif_Val_ShutterType_MS">
        <source>Exif_Val_ShutterType_MS</source>
        <translation>Mechanical</translation>
    </message>
    <message id="FolderSelectPainHeader">
        <source>FolderSelectPainHeader</source>
        <translation>Folders</translation>
    </message>
    <message id="HISTOGRAM_BLUE">
        <source>HISTOGRAM_BLUE</source>
        <translation>B</translation>
    </message>
    <message id="HISTOGRAM_GREEN">
        <source>HISTOGRAM_GREEN</source>
        <translation>G</translation>
    </message>
    <message id="HISTOGRAM_LEVEL">
        <source>HISTOGRAM_LEVEL</source>
        <translation>Level</translation>
    </message>
    <message id="HISTOGRAM_LUMINANCE">
        <source>HISTOGRAM_LUMINANCE</source>
        <translation>Luminance</translation>
    </message>
    <message id="HISTOGRAM_RED">
        <source>HISTOGRAM_RED</source>
        <translation>R</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_APERTUREVALUE">
        <source>IMAGEINFOPAIN_MSG_APERTUREVALUE</source>
        <translation>Aperture</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_COLORSPACE">
        <source>IMAGEINFOPAIN_MSG_COLORSPACE</source>
        <translation>Colour space</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_DATETIMEORIGINAL">
        <source>IMAGEINFOPAIN_MSG_DATETIMEORIGINAL</source>
        <translation>Date taken</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_DATETIMEUPDATE">
        <source>IMAGEINFOPAIN_MSG_DATETIMEUPDATE</source>
        <translation>Date modified</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_EXPOSUREBIASVALUE">
        <source>IMAGEINFOPAIN_MSG_EXPOSUREBIASVALUE</source>
        <translation>Exposure compensation</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_EXPOSURETIME">
        <source>IMAGEINFOPAIN_MSG_EXPOSURETIME</source>
        <translation>Shutter speed</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_FILENAME">
        <source>IMAGEINFOPAIN_MSG_FILENAME</source>
        <translation>File name</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_FILESIZE">
        <source>IMAGEINFOPAIN_MSG_FILESIZE</source>
        <translation>File size</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_FOCALLENGTH">
        <source>IMAGEINFOPAIN_MSG_FOCALLENGTH</source>
        <translation>Focal length</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_IMAGEWIDTHLENGTH">
        <source>IMAGEINFOPAIN_MSG_IMAGEWIDTHLENGTH</source>
        <translation>Image size</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_ISOSPEED">
        <source>IMAGEINFOPAIN_MSG_ISOSPEED</source>
        <translation>ISO sensitivity</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_MODEL">
        <source>IMAGEINFOPAIN_MSG_MODEL</source>
        <translation>Camera</translation>
    </message>
    <message id="IMAGEINFOPAIN_MSG_SOFTWARE">
        <source>IMAGEINFOPAIN_MSG_SOFTWARE</source>
        <translation>Software</translation>
    </message>
    <message id="IMAGE_COPY_CANCEL">
        <source>IMAGE_COPY_CANCEL</source>
        <translation>Stop saving copies? The copies made so far are kept.</translation>
    </message>
    <message id="IMAGE_COPY_ERROR">
        <source>IMAGE_COPY_ERROR</source>
        <translation>These files could not be copied:</translation>
    </message>
    <message id="IMAGE_COPY_ERROR_1">
        <source>IMAGE_COPY_ERROR_1</source>
        <translation>This file could not be copied:</translation>
    </message>
    <message id="IMAGE_DELETE_MSG">
        <source>IMAGE_DELETE_MSG</source>
        <translation>Move the selected images to the Trash?</translation>
    </message>
    <message id="IMAGE_DELETE_MSG_1">
        <source>IMAGE_DELETE_MSG_1</source>
        <translation>Move the selected image to the Trash?</translation>
    </message>
    <message id="IMAGE_SAVE_FOLDER">
        <source>IMAGE_SAVE_FOLDER</source>
        <translation>Destination folder:</translation>
    </message>
    <message id="ImageInformationHeader">
        <source>ImageInformationHeader</source>
        <translation>Image Information</translation>
    </message>
    <message id="LABEL_PREVIEW_MODE">
        <source>LABEL_PREVIEW_MODE</source>
        <translation>Preview during conversion:</translation>
    </message>
    <message id="MENU_ABOUT">
        <source>MENU_ABOUT</source>
        <translation>About Peloria</translation>
    </message>
    <message id="MENU_ACTUAL_PIXELS">
        <source>MENU_ACTUAL_PIXELS</source>
        <translation>Actual Pixels</translation>
    </message>
    <message id="MENU_BEFORE_AFTER">
        <source>MENU_BEFORE_AFTER</source>
        <translation>Before and After</translation>
    </message>
    <message id="MENU_CAMERA_PROFILE_ATTACHED_PROFILE_COPY">
        <source>MENU_CAMERA_PROFILE_ATTACHED_PROFILE_COPY</source>
        <translation>Copy to Camera Custom Setting…</translation>
    </message>
    <message id="MENU_CAMERA_PROFILE_COPY_FROM_USER_PROFILE">
        <source>MENU_CAMERA_PROFILE_COPY_FROM_USER_PROFILE</source>
        <translation>Copy from User Profile…</translation>
    </message>
    <message id="MENU_CAMERA_PROFILE_NAME_CHANGE">
        <source>MENU_CAMERA_PROFILE_NAME_CHANGE</source>
        <translation>Rename Custom Setting…</translation>
    </message>
    <message id="MENU_CAMERA_PROFILE_SAVE_TO_USER_PROFILE">
        <source>MENU_CAMERA_PROFILE_SAVE_TO_USER_PROFILE</source>
        <translation>Save as User Profile…</translation>
    </message>
    <message id="MENU_CONVERSION">
        <source>MENU_CONVERSION</source>
        <translation>Conversion</translation>
    </message>
    <message id="MENU_CONVERT">
        <source>MENU_CONVERT</source>
        <translation>Convert…</translation>
    </message>
    <message id="MENU_COPY_CONVERSION_PROFILE">
        <source>MENU_COPY_CONVERSION_PROFILE</source>
        <translation>Copy Conversion Settings</translation>
    </message>
    <message id="MENU_DECREASE_RATING">
        <source>MENU_DECREASE_RATING</source>
        <translation>Decrease Rating</translation>
    </message>
    <message id="MENU_DELETE_CONVERSION_PROFILE">
        <source>MENU_DELETE_CONVERSION_PROFILE</source>
        <translation>Delete Conversion Profile</translation>
    </message>
    <message id="MENU_DELETE_RECENT_FOLDER">
        <source>MENU_DELETE_RECENT_FOLDER</source>
        <translation>Clear Menu</translation>
    </message>
    <message id="MENU_FILE">
        <source>MENU_FILE</source>
        <translation>File</translation>
    </message>
    <message id="MENU_FIT_ON_SCREEN">
        <source>MENU_FIT_ON_SCREEN</source>
        <translation>Fit on Screen</translation>
    </message>
    <message id="MENU_HAND_TOOL">
        <source>MENU_HAND_TOOL</source>
        <translation>Hand Tool</translation>
    </message>
    <message id="MENU_HELP">
        <source>MENU_HELP</source>
        <translation>Help</translation>
    </message>
    <message id="MENU_HELP_ORVANTIS">
        <source>MENU_HELP_ORVANTIS</source>
        <translation>Peloria Help</translation>
    </message>
    <message id="MENU_HIDE_APP">
        <source>MENU_HIDE_APP</source>
        <translation>Hide Peloria</translation>
    </message>
    <message id="MENU_HIDE_OTHER">
        <source>MENU_HIDE_OTHER</source>
        <translation>Hide Others</translation>
    </message>
    <message id="MENU_IMAGE">
        <source>MENU_IMAGE</source>
        <translation>Image</translation>
    </message>
    <message id="MENU_IMAGE_COPY">
        <source>MENU_IMAGE_COPY</source>
        <translation>Save a Copy…</translation>
    </message>
    <message id="MENU_IMAGE_CROP">
        <source>MENU_IMAGE_CROP</source>
        <translation>Crop</translation>
    </message>
    <message id="MENU_IMAGE_DELETE">
        <source>MENU_IMAGE_DELETE</source>
        <translation>Move to Trash…</translation>
    </message>
    <message id="MENU_IMAGE_FILTER_BY_RATING">
        <source>MENU_IMAGE_FILTER_BY_RATING</source>
        <translation>Filter by Rating</translation>
    </message>
    <message id="MENU_IMAGE_ROTATE">
        <source>MENU_IMAGE_ROTATE</source>
        <translation>Rotate 90°</translation>
    </message>
    <message id="MENU_IMAGE_ROTATE_ARBITRARY">
        <source>MENU_IMAGE_ROTATE_ARBITRARY</source>
        <translation>Straighten</translation>
    </message>
    <message id="MENU_INCREASE_RATING">
        <source>MENU_INCREASE_RATING</source>
        <translation>Increase Rating</translation>
    </message>
    <message id="MENU_LEFT_AFTER">
        <source>MENU_LEFT_AFTER</source>
        <translation>Side by Side</translation>
    </message>
    <message id="MENU_LINK_ORIGINAL_RAW_FILE">
        <source>MENU_LINK_ORIGINAL_RAW_FILE</source>
        <translation>Group JPEGs with Their RAW Files</translation>
    </message>
    <message id="MENU_LIST_ALL">
        <source>MENU_LIST_ALL</source>
        <translation>All Files</translation>
    </message>
    <message id="MENU_LIST_RAW_FILE_ONLY">
        <source>MENU_LIST_RAW_FILE_ONLY</source>
        <translation>RAW Files Only</translation>
    </message>
    <message id="MENU_LIST_TARGET_FILE_ONLY">
        <source>MENU_LIST_TARGET_FILE_ONLY</source>
        <translation>Convertible Files Only</translation>
    </message>
    <message id="MENU_OPEN_FILES">
        <source>MENU_OPEN_FILES</source>
        <translation>Open With</translation>
    </message>
    <message id="MENU_OPEN_FILES_DEFAULT">
        <source>MENU_OPEN_FILES_DEFAULT</source>
        <translation>(default)</translation>
    </message>
    <message id="MENU_OPEN_FOLDER">
        <source>MENU_OPEN_FOLDER</source>
        <translation>Show in File Manager</translation>
    </message>
    <message id="MENU_OPEN_RECENT_FOLDER">
        <source>MENU_OPEN_RECENT_FOLDER</source>
        <translation>Recent Folders</translation>
    </message>
    <message id="MENU_PASTE_CONVERSION_PROFILE">
        <source>MENU_PASTE_CONVERSION_PROFILE</source>
        <translation>Paste Conversion Settings</translation>
    </message>
    <message id="MENU_PREFERENCES">
        <source>MENU_PREFERENCES</source>
        <translation>Preferences…</translation>
    </message>
    <message id="MENU_QUIT_APP">
        <source>MENU_QUIT_APP</source>
        <translation>Quit Peloria</translation>
    </message>
    <message id="MENU_RATING_CRITERIA">
        <source>MENU_RATING_CRITERIA</source>
        <translation>Stars: %1</translation>
    </message>
    <message id="MENU_RATING_EQUAL_TO">
        <source>MENU_RATING_EQUAL_TO</source>
        <translation>Exactly</translation>
    </message>
    <message id="MENU_RATING_FILTER_RATE0">
        <source>MENU_RATING_FILTER_RATE0</source>
        <translation>No Stars</translation>
    </message>
    <message id="MENU_RATING_FILTER_RATE1">
        <source>MENU_RATING_FILTER_RATE1</source>
        <translation>★☆☆☆☆</translation>
    </message>
    <message id="MENU_RATING_FILTER_RATE2">
        <source>MENU_RATING_FILTER_RATE2</source>
        <translation>★★☆☆☆</translation>
    </message>
    <message id="MENU_RATING_FILTER_RATE3">
        <source>MENU_RATING_FILTER_RATE3</source>
        <translation>★★★☆☆</translation>
    </message>
    <message id="MENU_RATING_FILTER_RATE4">
        <source>MENU_RATING_FILTER_RATE4</source>
        <translation>★★★★☆</translation>
    </message>
    <message id="MENU_RATING_FILTER_RATE5">
        <source>MENU_RATING_FILTER_RATE5</source>
        <translation>★★★★★</translation>
    </message>
    <message id="MENU_RATING_GREATER_THAN">
        <source>MENU_RATING_GREATER_THAN</source>
        <translation>At Least</translation>
    </message>
    <message id="MENU_RATING_LESS_THAN">
        <source>MENU_RATING_LESS_THAN</source>
        <translation>At Most</translation>
    </message>
    <message id="MENU_RATING_RATE0">
        <source>MENU_RATING_RATE0</source>
        <translation>No Rating</translation>
    </message>
    <message id="MENU_RATING_RATE1">
        <source>MENU_RATING_RATE1</source>
        <translation>★☆☆☆☆</translation>
    </message>
    <message id="MENU_RATING_RATE2">
        <source>MENU_RATING_RATE2</source>
        <translation>★★☆☆☆</translation>
    </message>
    <message id="MENU_RATING_RATE3">
        <source>MENU_RATING_RATE3</source>
        <translation>★★★☆☆</translation>
    </message>
    <message id="MENU_RATING_RATE4">
        <source>MENU_RATING_RATE4</source>
        <translation>★★★★☆</translation>
    </message>
    <message id="MENU_RATING_RATE5">
        <source>MENU_RATING_RATE5</source>
        <translation>★★★★★</translation>
    </message>
    <message id="MENU_REDO">
        <source>MENU_REDO</source>
        <translation>Redo</translation>
    </message>
    <message id="MENU_REFRESH">
        <source>MENU_REFRESH</source>
        <translation>Refresh Thumbnails</translation>
    </message>
    <message id="MENU_REFRESH_FOLDER_LIST">
        <source>MENU_REFRESH_FOLDER_LIST</source>
        <translation>Refresh Folders</translation>
    </message>
    <message id="MENU_REGISTER_CONVERSION_PROFILE">
        <source>MENU_REGISTER_CONVERSION_PROFILE</source>
        <translation>Save Settings as User Profile…</translation>
    </message>
    <message id="MENU_RENAME_CONVERSION_PROFILE">
        <source>MENU_RENAME_CONVERSION_PROFILE</source>
        <translation>Rename Conversion Profile…</translation>
    </message>
    <message id="MENU_SCALE_FULLVIEW">
        <source>MENU_SCALE_FULLVIEW</source>
        <translation>Fit in Window</translation>
    </message>
    <message id="MENU_SCALE_VALUE_1">
        <source>MENU_SCALE_VALUE_1</source>
        <translation>400%</translation>
    </message>
    <message id="MENU_SCALE_VALUE_10">
        <source>MENU_SCALE_VALUE_10</source>
        <translation>12.5%</translation>
    </message>
    <message id="MENU_SCALE_VALUE_11">
        <source>MENU_SCALE_VALUE_11</source>
        <translation>9.3%</translation>
    </message>
    <message id="MENU_SCALE_VALUE_12">
        <source>MENU_SCALE_VALUE_12</source>
        <translation>6.25%</translation>
    </message>
    <message id="MENU_SCALE_VALUE_13">
        <source>MENU_SCALE_VALUE_13</source>
        <translation>5%</translation>
    </message>
    <message id="MENU_SCALE_VALUE_2">
        <source>MENU_SCALE_VALUE_2</source>
        <translation>300%</translation>
    </message>
    <message id="MENU_SCALE_VALUE_3">
        <source>MENU_SCALE_VALUE_3</source>
        <translation>200%</translation>
    </message>
    <message id="MENU_SCALE_VALUE_4">
        <source>MENU_SCALE_VALUE_4</source>
        <translation>100%</translation>
    </message>
    <message id="MENU_SCALE_VALUE_5">
        <source>MENU_SCALE_VALUE_5</source>
        <translation>66.7%</translation>
    </message>
    <message id="MENU_SCALE_VALUE_6">
        <source>MENU_SCALE_VALUE_6</source>
        <translation>50%</translation>
    </message>
    <message id="MENU_SCALE_VALUE_7">
        <source>MENU_SCALE_VALUE_7</source>
        <translation>33.3%</translation>
    </message>
    <message id="MENU_SCALE_VALUE_8">
        <source>MENU_SCALE_VALUE_8</source>
        <translation>25%</translation>
    </message>
    <message id="MENU_SCALE_VALUE_9">
        <source>MENU_SCALE_VALUE_9</source>
        <translation>16.7%</translation>
    </message>
    <message id="MENU_SELECT_ALL">
        <source>MENU_SELECT_ALL</source>
        <translation>Select All</translation>
    </message>
    <message id="MENU_SET_RATING">
        <source>MENU_SET_RATING</source>
        <translation>Rating</translation>
    </message>
    <message id="MENU_SHOW_ALL">
        <source>MENU_SHOW_ALL</source>
        <translation>Show All</translation>
    </message>
    <message id="MENU_SHOW_FILENAME">
        <source>MENU_SHOW_FILENAME</source>
        <translation>Show File Name</translation>
    </message>
    <message id="MENU_SINGLE_SCREEN">
        <source>MENU_SINGLE_SCREEN</source>
        <translation>Single View</translation>
    </message>
    <message id="MENU_SORT_IN_FILE_NAME_ASC">
        <source>MENU_SORT_IN_FILE_NAME_ASC</source>
        <translation>By Name, Ascending</translation>
    </message>
    <message id="MENU_SORT_IN_FILE_NAME_DESC">
        <source>MENU_SORT_IN_FILE_NAME_DESC</source>
        <translation>By Name, Descending</translation>
    </message>
    <message id="MENU_SORT_IN_FILE_SIZE_ASC">
        <source>MENU_SORT_IN_FILE_SIZE_ASC</source>
        <translation>By Size, Ascending</translation>
    </message>
    <message id="MENU_SORT_IN_FILE_SIZE_DESC">
        <source>MENU_SORT_IN_FILE_SIZE_DESC</source>
        <translation>By Size, Descending</translation>
    </message>
    <message id="MENU_SORT_IN_FILE_TYPE_ASC">
        <source>MENU_SORT_IN_FILE_TYPE_ASC</source>
        <translation>By Type, Ascending</translation>
    </message>
    <message id="MENU_SORT_IN_FILE_TYPE_DESC">
        <source>MENU_SORT_IN_FILE_TYPE_DESC</source>
        <translation>By Type, Descending</translation>
    </message>
    <message id="MENU_SORT_IN_TIMESTAMP_ASC">
        <source>MENU_SORT_IN_TIMESTAMP_ASC</source>
        <translation>By Date, Ascending</translation>
    </message>
    <message id="MENU_SORT_IN_TIMESTAMP_DESC">
        <source>MENU_SORT_IN_TIMESTAMP_DESC</source>
        <translation>By Date, Descending</translation>
    </message>
    <message id="MENU_THUMBNAIL">
        <source>MENU_THUMBNAIL</source>
        <translation>Thumbnails</translation>
    </message>
    <message id="MENU_TITLE">
        <source>MENU_TITLE</source>
        <translation>Peloria</translation>
    </message>
    <message id="MENU_UNDO">
        <source>MENU_UNDO</source>
        <translation>Undo</translation>
    </message>
    <message id="MENU_VIEW">
        <source>MENU_VIEW</source>
        <translation>View</translation>
    </message>
    <message id="MENU_ZOOM">
        <source>MENU_ZOOM</source>
        <translation>Zoom</translation>
    </message>
    <message id="MENU_ZOOM_IN">
        <source>MENU_ZOOM_IN</source>
        <translation>Zoom In</translation>
    </message>
    <message id="MENU_ZOOM_OUT">
        <source>MENU_ZOOM_OUT</source>
        <translation>Zoom Out</translation>
    </message>
    <message id="MESSAGE_CAPTION_CONVERT_FAVORITE">
        <source>MESSAGE_CAPTION_CONVERT_FAVORITE</source>
        <translation>Ratings from the Camera's Favourite Mark</translation>
    </message>
    <message id="MESSAGE_CONFIRM_CONVERT_FAVORITE">
        <source>MESSAGE_CONFIRM_CONVERT_FAVORITE</source>
        <translation>Rate the images that carry only the camera's favourite mark? The mark is written into each file as its star rating.</translation>
    </message>
    <message id="MESSAGE_PROGRESS_COUNT_CAMERAPROFILE">
        <source>MESSAGE_PROGRESS_COUNT_CAMERAPROFILE</source>
        <translation>Applying the camera setting to image %1 of %2</translation>
    </message>
    <message id="MESSAGE_PROGRESS_COUNT_FAVORITE_CONVERT">
        <source>MESSAGE_PROGRESS_COUNT_FAVORITE_CONVERT</source>
        <translation>Rating image %1 of %2 from its favourite mark</translation>
    </message>
    <message id="MESSAGE_PROGRESS_COUNT_PROFILE_PASTE">
        <source>MESSAGE_PROGRESS_COUNT_PROFILE_PASTE</source>
        <translation>Pasting the conversion settings into image %1 of %2</translation>
    </message>
    <message id="MESSAGE_PROGRESS_COUNT_RATING">
        <source>MESSAGE_PROGRESS_COUNT_RATING</source>
        <translation>Rating image %1 of %2</translation>
    </message>
    <message id="MESSAGE_PROGRESS_COUNT_SHOTCONDITION">
        <source>MESSAGE_PROGRESS_COUNT_SHOTCONDITION</source>
        <translation>Restoring the shooting settings of image %1 of %2</translation>
    </message>
    <message id="MESSAGE_PROGRESS_COUNT_USERPROFILE">
        <source>MESSAGE_PROGRESS_COUNT_USERPROFILE</source>
        <translation>Applying the user profile to image %1 of %2</translation>
    </message>
    <message id="MESSAGE_PROGRESS_TITLE_CAMERAPROFILE">
        <source>MESSAGE_PROGRESS_TITLE_CAMERAPROFILE</source>
        <translation>Applying Camera Setting</translation>
    </message>
    <message id="MESSAGE_PROGRESS_TITLE_FAVORITE_CONVERT">
        <source>MESSAGE_PROGRESS_TITLE_FAVORITE_CONVERT</source>
        <translation>Setting Ratings from Favourite Marks</translation>
    </message>
    <message id="MESSAGE_PROGRESS_TITLE_PROFILE_PASTE">
        <source>MESSAGE_PROGRESS_TITLE_PROFILE_PASTE</source>
        <translation>Pasting Conversion Settings</translation>
    </message>
    <message id="MESSAGE_PROGRESS_TITLE_RATING">
        <source>MESSAGE_PROGRESS_TITLE_RATING</source>
        <translation>Setting Ratings</translation>
    </message>
    <message id="MESSAGE_PROGRESS_TITLE_SHOTCONDITION">
        <source>MESSAGE_PROGRESS_TITLE_SHOTCONDITION</source>
        <translation>Restoring Shooting Settings</translation>
    </message>
    <message id="MESSAGE_PROGRESS_TITLE_USERPROFILE">
        <source>MESSAGE_PROGRESS_TITLE_USERPROFILE</source>
        <translation>Applying User Profile</translation>
    </message>
    <message id="MESSAGE_TITLE_CONVERT_FAVORITE">
        <source>MESSAGE_TITLE_CONVERT_FAVORITE</source>
        <translation>Set Ratings</translation>
    </message>
    <message id="MODE_SPEED_HI">
        <source>MODE_SPEED_HI</source>
        <translation>No preview (fastest)</translation>
    </message>
    <message id="MODE_SPEED_LOW">
        <source>MODE_SPEED_LOW</source>
        <translation>Every image</translation>
    </message>
    <message id="MODE_SPEED_MID">
        <source>MODE_SPEED_MID</source>
        <translation>Thumbnails only</translation>
    </message>
    <message id="MSG_SYSTEM_SETTING_DESCRIPTION">
        <source>MSG_SYSTEM_SETTING_DESCRIPTION</source>
        <translation>If a camera card cannot be read, allow access to removable volumes.</translation>
    </message>
    <message id="MSG_SYSTEM_SETTING_DESCRIPTION_LINK">
        <source>MSG_SYSTEM_SETTING_DESCRIPTION_LINK</source>
        <translation>Open settings</translation>
    </message>
    <message id="PREFERENCE_BRIGHTNESS_VALUE">
        <source>PREFERENCE_BRIGHTNESS_VALUE</source>
        <translation>Luminance</translation>
    </message>
    <message id="PREFERENCE_DEVELOPMENT_MODE">
        <source>PREFERENCE_DEVELOPMENT_MODE</source>
        <translation>Development</translation>
    </message>
    <message id="PREFERENCE_HISTOGRAM">
        <source>PREFERENCE_HISTOGRAM</source>
        <translation>Histogram</translation>
    </message>
    <message id="PREFERENCE_LBL_CAMERA_CONNECTED_MONITORING">
        <source>PREFERENCE_LBL_CAMERA_CONNECTED_MONITORING</source>
        <translation>Connected camera check interval:</translation>
    </message>
    <message id="PREFERENCE_LBL_CAMERA_CONNECTION_MONITORING">
        <source>PREFERENCE_LBL_CAMERA_CONNECTION_MONITORING</source>
        <translation>Camera search interval:</translation>
    </message>
    <message id="PREFERENCE_LBL_DEVELOPMENT_MODE">
        <source>PREFERENCE_LBL_DEVELOPMENT_MODE</source>
        <translation>Preview development:</translation>
    </message>
    <message id="PREFERENCE_LBL_DISPLAY_MODE">
        <source>PREFERENCE_LBL_DISPLAY_MODE</source>
        <translation>Display:</translation>
    </message>
    <message id="PREFERENCE_LBL_FOLDER_MONITORING">
        <source>PREFERENCE_LBL_FOLDER_MONITORING</source>
        <translation>Folder check interval:</translation>
    </message>
    <message id="PREFERENCE_MONITORING_INTERVAL">
        <source>PREFERENCE_MONITORING_INTERVAL</source>
        <translation>Monitoring</translation>
    </message>
    <message id="PREFERENCE_QUALITY_EMPHASIS">
        <source>PREFERENCE_QUALITY_EMPHASIS</source>
        <translation>Quality first</translation>
    </message>
    <message id="PREFERENCE_RGBLEVEL_VALUE">
        <source>PREFERENCE_RGBLEVEL_VALUE</source>
        <translation>RGB levels</translation>
    </message>
    <message id="PREFERENCE_SPEED_EMPHASIS">
        <source>PREFERENCE_SPEED_EMPHASIS</source>
        <translation>Speed first</translation>
    </message>
    <message id="PREFERENCE_TITLE">
        <source>PREFERENCE_TITLE</source>
        <translation>Preferences</translation>
    </message>
    <message id="PREVIEW_MARK_AFTER">
        <source>PREVIEW_MARK_AFTER</source>
        <translation>After</translation>
    </message>
    <message id="PREVIEW_MARK_BEFORE">
        <source>PREVIEW_MARK_BEFORE</source>
        <translation>Before</translation>
    </message>
    <message id="RAW_DELETE_MSG">
        <source>RAW_DELETE_MSG</source>
        <translation>“%1” is a RAW file. Move it to the Trash as well?</translation>
    </message>
    <message id="REMAINING_TIME">
        <source>REMAINING_TIME</source>
        <translation>About %1 minutes %2 seconds left</translation>
    </message>
    <message id="REMAINING_TIME_1M">
        <source>REMAINING_TIME_1M</source>
        <translation>About 1 minute %1 seconds left</translation>
    </message>
    <message id="REMAINING_TIME_1M_1S">
        <source>REMAINING_TIME_1M_1S</source>
        <translation>About %1 minute %2 second left</translation>
    </message>
    <message id="REMAINING_TIME_1S">
        <source>REMAINING_TIME_1S</source>
        <translation>About %1 second left</translation>
    </message>
    <message id="REMAINING_TIME_M_1S">
        <source>REMAINING_TIME_M_1S</source>
        <translation>About %1 minutes 1 second left</translation>
    </message>
    <message id="REMAINING_TIME_S">
        <source>REMAINING_TIME_S</source>
        <translation>About %1 seconds left</translation>
    </message>
    <message id="RawProfile_CUSTOM_PROFILE">
        <source>RawProfile_CUSTOM_PROFILE</source>
        <translation>Edited Settings</translation>
    </message>
    <message id="RawProfile_DELETE_PROFILE">
        <source>RawProfile_DELETE_PROFILE</source>
        <translation>Delete Profile</translation>
    </message>
    <message id="RawProfile_RAW_PROFILE">
        <source>RawProfile_RAW_PROFILE</source>
        <translation>Settings</translation>
    </message>
    <message id="RawProfile_REFLECT_PHOTOGRAPHING_CONDITIONS">
        <source>RawProfile_REFLECT_PHOTOGRAPHING_CONDITIONS</source>
        <translation>Shooting Settings</translation>
    </message>
    <message id="RawProfile_RENAME_PROFILE">
        <source>RawProfile_RENAME_PROFILE</source>
        <translation>Rename Profile</translation>
    </message>
    <message id="RawProfile_SAVE_PROFILE">
        <source>RawProfile_SAVE_PROFILE</source>
        <translation>Save Profile</translation>
    </message>
    <message id="RawProfile_SAVE_PROFILE_MSG">
        <source>RawProfile_SAVE_PROFILE_MSG</source>
        <translation>Enter a name for the conversion profile.</translation>
    </message>
    <message id="RawProfile_SAVE_PROFILE_TITLE">
        <source>RawProfile_SAVE_PROFILE_TITLE</source>
        <translation>Save Conversion Profile</translation>
    </message>
    <message id="RawProfile_UNREADABLE_MARK">
        <source>RawProfile_UNREADABLE_MARK</source>
        <translation>(cannot be read)</translation>
    </message>
    <message id="RawProfile_USER_PROFILE">
        <source>RawProfile_USER_PROFILE</source>
        <translation>User Profiles</translation>
    </message>
    <message id="RawSetting_ADD_DIRECTION_0">
        <source>RawSetting_ADD_DIRECTION_0</source>
        <translation>0°</translation>
    </message>
    <message id="RawSetting_ADD_DIRECTION_180">
        <source>RawSetting_ADD_DIRECTION_180</source>
        <translation>180°</translation>
    </message>
    <message id="RawSetting_ADD_DIRECTION_270">
        <source>RawSetting_ADD_DIRECTION_270</source>
        <translation>270°</translation>
    </message>
    <message id="RawSetting_ADD_DIRECTION_90">
        <source>RawSetting_ADD_DIRECTION_90</source>
        <translation>90°</translation>
    </message>
    <message id="RawSetting_BlackImageTone">
        <source>RawSetting_BlackImageTone</source>
        <translation>Black &amp; White Tone</translation>
    </message>
    <message id="RawSetting_Clarity">
        <source>RawSetting_Clarity</source>
        <translation>Clarity</translation>
    </message>
    <message id="RawSetting_Color">
        <source>RawSetting_Color</source>
        <translation>Saturation</translation>
    </message>
    <message id="RawSetting_ColorLustreBlue">
        <source>RawSetting_ColorLustreBlue</source>
        <translation>Blue Lustre</translation>
    </message>
    <message id="RawSetting_ColorLustreBlue_OFF">
        <source>RawSetting_ColorLustreBlue_OFF</source>
        <translation>Off</translation>
    </message>
    <message id="RawSetting_ColorLustreBlue_Strong">
        <source>RawSetting_ColorLustreBlue_Strong</source>
        <translation>Strong</translation>
    </message>
    <message id="RawSetting_ColorLustreBlue_Weak">
        <source>RawSetting_ColorLustreBlue_Weak</source>
        <translation>Weak</translation>
    </message>
    <message id="RawSetting_ColorLustreEffect">
        <source>RawSetting_ColorLustreEffect</source>
        <translation>Colour Lustre</translation>
    </message>
    <message id="RawSetting_ColorLustreEffect_OFF">
        <source>RawSetting_ColorLustreEffect_OFF</source>
        <translation>Off</translation>
    </message>
    <message id="RawSetting_ColorLustreEffect_Strong">
        <source>RawSetting_ColorLustreEffect_Strong</source>
        <translation>Strong</translation>
    </message>
    <message id="RawSetting_ColorLustreEffect_Weak">
        <source>RawSetting_ColorLustreEffect_Weak</source>
        <translation>Weak</translation>
    </message>
    <message id="RawSetting_ColorSpace">
        <source>RawSetting_ColorSpace</source>
        <translation>Colour Space</translation>
    </message>
    <message id="RawSetting_ColorSpace_AdobeRGB">
        <source>RawSetting_ColorSpace_AdobeRGB</source>
        <translation>Adobe RGB</translation>
    </message>
    <message id="RawSetting_ColorSpace_sRGB">
        <source>RawSetting_ColorSpace_sRGB</source>
        <translation>sRGB</translation>
    </message>
    <message id="RawSetting_ConvertImageTitle">
        <source>RawSetting_ConvertImageTitle</source>
        <translation>Convert</translation>
    </message>
    <message id="RawSetting_DigitalTeleConv">
        <source>RawSetting_DigitalTeleConv</source>
        <translation>Digital Teleconverter</translation>
    </message>
    <message id="RawSetting_DigitalTeleConv_OFF">
        <source>RawSetting_DigitalTeleConv_OFF</source>
        <translation>Off</translation>
    </message>
    <message id="RawSetting_DigitalTeleConv_ON">
        <source>RawSetting_DigitalTeleConv_ON</source>
        <translation>On</translation>
    </message>
    <message id="RawSetting_DynamicRange">
        <source>RawSetting_DynamicRange</source>
        <translation>Dynamic Range</translation>
    </message>
    <message id="RawSetting_ExposureBias">
        <source>RawSetting_ExposureBias</source>
        <translation>Exposure Compensation</translation>
    </message>
    <message id="RawSetting_FileType">
        <source>RawSetting_FileType</source>
        <translation>File Type</translation>
    </message>
    <message id="RawSetting_FileType_HEIF">
        <source>RawSetting_FileType_HEIF</source>
        <translation>HEIF</translation>
    </message>
    <message id="RawSetting_FileType_JPEG">
        <source>RawSetting_FileType_JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message id="RawSetting_FileType_TIFF">
        <source>RawSetting_FileType_TIFF</source>
        <translation>TIFF</translation>
    </message>
    <message id="RawSetting_FileType_TIFF_16Bit">
        <source>RawSetting_FileType_TIFF_16Bit</source>
        <translation>TIFF 16-bit</translation>
    </message>
    <message id="RawSetting_FileType_TIFF_8Bit">
        <source>RawSetting_FileType_TIFF_8Bit</source>
        <translation>TIFF 8-bit</translation>
    </message>
    <message id="RawSetting_GrainEffect">
        <source>RawSetting_GrainEffect</source>
        <translation>Grain</translation>
    </message>
    <message id="RawSetting_GrainEffectSize">
        <source>RawSetting_GrainEffectSize</source>
        <translation>Grain Size</translation>
    </message>
    <message id="RawSetting_GrainEffectSize_LARGE">
        <source>RawSetting_GrainEffectSize_LARGE</source>
        <translation>Large</translation>
    </message>
    <message id="RawSetting_GrainEffectSize_SMALL">
        <source>RawSetting_GrainEffectSize_SMALL</source>
        <translation>Small</translation>
    </message>
    <message id="RawSetting_GrainEffect_OFF">
        <source>RawSetting_GrainEffect_OFF</source>
        <translation>Off</translation>
    </message>
    <message id="RawSetting_GrainEffect_Strong">
        <source>RawSetting_GrainEffect_Strong</source>
        <translation>Strong</translation>
    </message>
    <message id="RawSetting_GrainEffect_Weak">
        <source>RawSetting_GrainEffect_Weak</source>
        <translation>Weak</translation>
    </message>
    <message id="RawSetting_HDR">
        <source>RawSetting_HDR</source>
        <translation>HDR</translation>
    </message>
    <message id="RawSetting_HDR_200">
        <source>RawSetting_HDR_200</source>
        <translation>HDR 200</translation>
    </message>
    <message id="RawSetting_HDR_400">
        <source>RawSetting_HDR_400</source>
        <translation>HDR 400</translation>
    </message>
    <message id="RawSetting_HDR_800">
        <source>RawSetting_HDR_800</source>
        <translation>HDR 800</translation>
    </message>
    <message id="RawSetting_HDR_800PLUS">
        <source>RawSetting_HDR_800PLUS</source>
        <translation>HDR 800+</translation>
    </message>
    <message id="RawSetting_HDR_OFF">
        <source>RawSetting_HDR_OFF</source>
        <translation>Off</translation>
    </message>
    <message id="RawSetting_HighlightTone">
        <source>RawSetting_HighlightTone</source>
        <translation>Highlights</translation>
    </message>
    <message id="RawSetting_ImageQuality">
        <source>RawSetting_ImageQuality</source>
        <translation>Compression</translation>
    </message>
    <message id="RawSetting_ImageSize">
        <source>RawSetting_ImageSize</source>
        <translation>Image Size</translation>
    </message>
    <message id="RawSetting_ImageSize_PRINTO_MINI">
        <source>RawSetting_ImageSize_PRINTO_MINI</source>
        <translation>Print Mini</translation>
    </message>
    <message id="RawSetting_ImageSize_PRINTO_SQ">
        <source>RawSetting_ImageSize_PRINTO_SQ</source>
        <translation>Print Square</translation>
    </message>
    <message id="RawSetting_ImageSize_PRINTO_WIDE">
        <source>RawSetting_ImageSize_PRINTO_WIDE</source>
        <translation>Print Wide</translation>
    </message>
    <message id="RawSetting_MonochromaticColor">
        <source>RawSetting_MonochromaticColor</source>
        <translation>Monochrome Colour</translation>
    </message>
    <message id="RawSetting_MonochromaticColor_COOL">
        <source>RawSetting_MonochromaticColor_COOL</source>
        <translation>Cool</translation>
    </message>
    <message id="RawSetting_MonochromaticColor_GREEN">
        <source>RawSetting_MonochromaticColor_GREEN</source>
        <translation>Green</translation>
    </message>
    <message id="RawSetting_MonochromaticColor_MAGENTA">
        <source>RawSetting_MonochromaticColor_MAGENTA</source>
        <translation>Magenta</translation>
    </message>
    <message id="RawSetting_MonochromaticColor_MAGENTAGREEN">
        <source>RawSetting_MonochromaticColor_MAGENTAGREEN</source>
        <translation>M/G </translation>
    </message>
    <message id="RawSetting_MonochromaticColor_WARM">
        <source>RawSetting_MonochromaticColor_WARM</source>
        <translation>Warm</translation>
    </message>
    <message id="RawSetting_MonochromaticColor_WARMCOOL">
        <source>RawSetting_MonochromaticColor_WARMCOOL</source>
        <translation>W/C </translation>
    </message>
    <message id="RawSetting_NoiseReduction">
        <source>RawSetting_NoiseReduction</source>
        <translation>Noise Reduction</translation>
    </message>
    <message id="RawSetting_NoiseReductionType2">
        <source>RawSetting_NoiseReductionType2</source>
        <translation>Noise Filter</translation>
    </message>
    <message id="RawSetting_OpticAcuity">
        <source>RawSetting_OpticAcuity</source>
        <translation>Optical Acuity</translation>
    </message>
    <message id="RawSetting_OpticAcuity_OFF">
        <source>RawSetting_OpticAcuity_OFF</source>
        <translation>Off</translation>
    </message>
    <message id="RawSetting_OpticAcuity_ON">
        <source>RawSetting_OpticAcuity_ON</source>
        <translation>On</translation>
    </message>
    <message id="RawSetting_PortraitEnhancer">
        <source>RawSetting_PortraitEnhancer</source>
        <translation>Portrait Enhancer</translation>
    </message>
    <message id="RawSetting_PortraitEnhancer_HARD">
        <source>RawSetting_PortraitEnhancer_HARD</source>
        <translation>Strong</translation>
    </message>
    <message id="RawSetting_PortraitEnhancer_MEDIUM">
        <source>RawSetting_PortraitEnhancer_MEDIUM</source>
        <translation>Medium</translation>
    </message>
    <message id="RawSetting_PortraitEnhancer_OFF">
        <source>RawSetting_PortraitEnhancer_OFF</source>
        <translation>Off</translation>
    </message>
    <message id="RawSetting_PortraitEnhancer_SOFT">
        <source>RawSetting_PortraitEnhancer_SOFT</source>
        <translation>Soft</translation>
    </message>
    <message id="RawSetting_Rotation">
        <source>RawSetting_Rotation</source>
        <translation>Rotation</translation>
    </message>
    <message id="RawSetting_ShadowTone">
        <source>RawSetting_ShadowTone</source>
        <translation>Shadows</translation>
    </message>
    <message id="RawSetting_Sharpness">
        <source>RawSetting_Sharpness</source>
        <translation>Sharpness</translation>
    </message>
    <message id="RawSetting_SmoothSkinEffect">
        <source>RawSetting_SmoothSkinEffect</source>
        <translation>Smooth Skin</translation>
    </message>
    <message id="RawSetting_SmoothSkinEffect_OFF">
        <source>RawSetting_SmoothSkinEffect_OFF</source>
        <translation>Off</translation>
    </message>
    <message id="RawSetting_SmoothSkinEffect_Strong">
        <source>RawSetting_SmoothSkinEffect_Strong</source>
        <translation>Strong</translation>
    </message>
    <message id="RawSetting_SmoothSkinEffect_Weak">
        <source>RawSetting_SmoothSkinEffect_Weak</source>
        <translation>Weak</translation>
    </message>
    <message id="RawSetting_TONESTYLE_ARCHIVA">
        <source>RawSetting_TONESTYLE_ARCHIVA</source>
        <translation>Archiva</translation>
    </message>
    <message id="RawSetting_TONESTYLE_BRILLA">
        <source>RawSetting_TONESTYLE_BRILLA</source>
        <translation>Brilla</translation>
    </message>
    <message id="RawSetting_TONESTYLE_CINEVA">
        <source>RawSetting_TONESTYLE_CINEVA</source>
        <translation>Cineva</translation>
    </message>
    <message id="RawSetting_TONESTYLE_GRANITO">
        <source>RawSetting_TONESTYLE_GRANITO</source>
        <translation>Granito</translation>
    </message>
    <message id="RawSetting_TONESTYLE_GRANITO_G">
        <source>RawSetting_TONESTYLE_GRANITO_G</source>
        <translation>Granito G</translation>
    </message>
    <message id="RawSetting_TONESTYLE_GRANITO_R">
        <source>RawSetting_TONESTYLE_GRANITO_R</source>
        <translation>Granito R</translation>
    </message>
    <message id="RawSetting_TONESTYLE_GRANITO_Y">
        <source>RawSetting_TONESTYLE_GRANITO_Y</source>
        <translation>Granito Y</translation>
    </message>
    <message id="RawSetting_TONESTYLE_MEMORIA">
        <source>RawSetting_TONESTYLE_MEMORIA</source>
        <translation>Memoria</translation>
    </message>
    <message id="RawSetting_TONESTYLE_MOLLINA">
        <source>RawSetting_TONESTYLE_MOLLINA</source>
        <translation>Mollina</translation>
    </message>
    <message id="RawSetting_TONESTYLE_MONOCHRO">
        <source>RawSetting_TONESTYLE_MONOCHRO</source>
        <translation>Monochrome</translation>
    </message>
    <message id="RawSetting_TONESTYLE_MONOCHRO_G">
        <source>RawSetting_TONESTYLE_MONOCHRO_G</source>
        <translation>Monochrome G</translation>
    </message>
    <message id="RawSetting_TONESTYLE_MONOCHRO_R">
        <source>RawSetting_TONESTYLE_MONOCHRO_R</source>
        <translation>Monochrome R</translation>
    </message>
    <message id="RawSetting_TONESTYLE_MONOCHRO_Y">
        <source>RawSetting_TONESTYLE_MONOCHRO_Y</source>
        <translation>Monochrome Y</translation>
    </message>
    <message id="RawSetting_TONESTYLE_PATINA">
        <source>RawSetting_TONESTYLE_PATINA</source>
        <translation>Patina</translation>
    </message>
    <message id="RawSetting_TONESTYLE_SALONHI">
        <source>RawSetting_TONESTYLE_SALONHI</source>
        <translation>Salon High</translation>
    </message>
    <message id="RawSetting_TONESTYLE_SALONSTD">
        <source>RawSetting_TONESTYLE_SALONSTD</source>
        <translation>Salon</translation>
    </message>
    <message id="RawSetting_TONESTYLE_SEPIA">
        <source>RawSetting_TONESTYLE_SEPIA</source>
        <translation>Sepia</translation>
    </message>
    <message id="RawSetting_TONESTYLE_SILVER_LEAF">
        <source>RawSetting_TONESTYLE_SILVER_LEAF</source>
        <translation>Silver Leaf</translation>
    </message>
    <message id="RawSetting_TONESTYLE_TERRANE">
        <source>RawSetting_TONESTYLE_TERRANE</source>
        <translation>Terrane</translation>
    </message>
    <message id="RawSetting_TONESTYLE_VERIDA">
        <source>RawSetting_TONESTYLE_VERIDA</source>
        <translation>Verida</translation>
    </message>
    <message id="RawSetting_ToneStyle">
        <source>RawSetting_ToneStyle</source>
        <translation>Tone Style</translation>
    </message>
    <message id="RawSetting_WhiteBalance">
        <source>RawSetting_WhiteBalance</source>
        <translation>White Balance</translation>
    </message>
    <message id="RawSetting_WhiteBalanceShift">
        <source>RawSetting_WhiteBalanceShift</source>
        <translation>WB Shift</translation>
    </message>
    <message id="RawSetting_WhiteBalance_ASSHOT">
        <source>RawSetting_WhiteBalance_ASSHOT</source>
        <translation>As Shot</translation>
    </message>
    <message id="RawSetting_WhiteBalance_AUTO">
        <source>RawSetting_WhiteBalance_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message id="RawSetting_WhiteBalance_AUTO_AMBIENCE_PRIORITY">
        <source>RawSetting_WhiteBalance_AUTO_AMBIENCE_PRIORITY</source>
        <translation>Auto (keep warm colours)</translation>
    </message>
    <message id="RawSetting_WhiteBalance_AUTO_WHITE_PRIORITY">
        <source>RawSetting_WhiteBalance_AUTO_WHITE_PRIORITY</source>
        <translation>Auto (white priority)</translation>
    </message>
    <message id="RawSetting_WhiteBalance_CUSTOM1">
        <source>RawSetting_WhiteBalance_CUSTOM1</source>
        <translation>Custom 1</translation>
    </message>
    <message id="RawSetting_WhiteBalance_CUSTOM2">
        <source>RawSetting_WhiteBalance_CUSTOM2</source>
        <translation>Custom 2</translation>
    </message>
    <message id="RawSetting_WhiteBalance_CUSTOM3">
        <source>RawSetting_WhiteBalance_CUSTOM3</source>
        <translation>Custom 3</translation>
    </message>
    <message id="RawSetting_WhiteBalance_ColorTemperature">
        <source>RawSetting_WhiteBalance_ColorTemperature</source>
        <translation>Colour Temperature</translation>
    </message>
    <message id="RawSetting_WhiteBalance_DAYLIGHT">
        <source>RawSetting_WhiteBalance_DAYLIGHT</source>
        <translation>Daylight</translation>
    </message>
    <message id="RawSetting_WhiteBalance_FLUORESCENTLIGHT1">
        <source>RawSetting_WhiteBalance_FLUORESCENTLIGHT1</source>
        <translation>Fluorescent 1</translation>
    </message>
    <message id="RawSetting_WhiteBalance_FLUORESCENTLIGHT2">
        <source>RawSetting_WhiteBalance_FLUORESCENTLIGHT2</source>
        <translation>Fluorescent 2</translation>
    </message>
    <message id="RawSetting_WhiteBalance_FLUORESCENTLIGHT3">
        <source>RawSetting_WhiteBalance_FLUORESCENTLIGHT3</source>
        <translation>Fluorescent 3</translation>
    </message>
    <message id="RawSetting_WhiteBalance_INCANDESCENT">
        <source>RawSetting_WhiteBalance_INCANDESCENT</source>
        <translation>Incandescent</translation>
    </message>
    <message id="RawSetting_WhiteBalance_SHADE">
        <source>RawSetting_WhiteBalance_SHADE</source>
        <translation>Shade</translation>
    </message>
    <message id="RawSetting_WhiteBalance_UNDERWATER">
        <source>RawSetting_WhiteBalance_UNDERWATER</source>
        <translation>Underwater</translation>
    </message>
    <message id="RawSetting_WideDynamicRange">
        <source>RawSetting_WideDynamicRange</source>
        <translation>Wide Dynamic Range</translation>
    </message>
    <message id="RawSetting_WideDynamicRange_OFF">
        <source>RawSetting_WideDynamicRange_OFF</source>
        <translation>Off</translation>
    </message>
    <message id="RawSetting_WideDynamicRange_Strong">
        <source>RawSetting_WideDynamicRange_Strong</source>
        <translation>Strong</translation>
    </message>
    <message id="RawSetting_WideDynamicRange_Weak">
        <source>RawSetting_WideDynamicRange_Weak</source>
        <translation>Weak</translation>
    </message>
    <message id="SELECT_IMAGE_SAVE_FOLDER">
        <source>SELECT_IMAGE_SAVE_FOLDER</source>
        <translation>Save Copies Here</translation>
    </message>
    <message id="SKIP_COUNT">
        <source>SKIP_COUNT</source>
        <translation>%1 files were skipped</translation>
    </message>
    <message id="SKIP_COUNT_1">
        <source>SKIP_COUNT_1</source>
        <translation>%1 file was skipped</translation>
    </message>
    <message id="STATUS_ALERT_MESSSAGE_MSG">
        <source>STATUS_ALERT_MESSSAGE_MSG</source>
        <translation>File: %1</translation>
    </message>
    <message id="STATUS_ALERT_TITLE_MSG">
        <source>STATUS_ALERT_TITLE_MSG</source>
        <translation>Converting image %1 of %2</translation>
    </message>
    <message id="STATUS_IMAGE_COPY">
        <source>STATUS_IMAGE_COPY</source>
        <translation>Copying image %1 of %2</translation>
    </message>
    <message id="STATUS_IMAGE_COPY_1">
        <source>STATUS_IMAGE_COPY_1</source>
        <translation>Copying the image</translation>
    </message>
    <message id="STATUS_IMAGE_DELETE">
        <source>STATUS_IMAGE_DELETE</source>
        <translation>Moving image %1 of %2 to the Trash</translation>
    </message>
    <message id="STATUS_IMAGE_DELETE_1">
        <source>STATUS_IMAGE_DELETE_1</source>
        <translation>Moving the image to the Trash</translation>
    </message>
    <message id="TITLEPAIN_LBL_BATTERY_REMAIN">
        <source>TITLEPAIN_LBL_BATTERY_REMAIN</source>
        <translation>Battery</translation>
    </message>
    <message id="TITLEPAIN_LBL_BODY_BATTERY">
        <source>TITLEPAIN_LBL_BODY_BATTERY</source>
        <translation>Body </translation>
    </message>
    <message id="TITLEPAIN_LBL_GRIP2_BATTERY">
        <source>TITLEPAIN_LBL_GRIP2_BATTERY</source>
        <translation> Battery 1: </translation>
    </message>
    <message id="TITLEPAIN_LBL_GRIP_BATTERY">
        <source>TITLEPAIN_LBL_GRIP_BATTERY</source>
        <translation>Battery 2: </translation>
    </message>
    <message id="TITLEPAIN_MSG_CAMERA_NOT_CONNECTED">
        <source>TITLEPAIN_MSG_CAMERA_NOT_CONNECTED</source>
        <translation>No camera connected</translation>
    </message>
    <message id="TITLE_IMAGE_COPY">
        <source>TITLE_IMAGE_COPY</source>
        <translation>Save a Copy</translation>
    </message>
    <message id="TITLE_IMAGE_DELETE">
        <source>TITLE_IMAGE_DELETE</source>
        <translation>Move to Trash</translation>
    </message>
    <message id="TITLE_SELECT_IMAGE_COPY_FOLDER">
        <source>TITLE_SELECT_IMAGE_COPY_FOLDER</source>
        <translation>Choose the folder for the copies</translation>
    </message>
    <message id="TOGGLE_APPLY_SUBSEQUENT_RAW">
        <source>TOGGLE_APPLY_SUBSEQUENT_RAW</source>
        <translation>Do the same for the following RAW files</translation>
    </message>
    <message id="TOOLBAR_IMAGE_CROP_H">
        <source>TOOLBAR_IMAGE_CROP_H</source>
        <translation>H</translation>
    </message>
    <message id="TOOLBAR_IMAGE_CROP_STYLE">
        <source>TOOLBAR_IMAGE_CROP_STYLE</source>
        <translation>Aspect ratio</translation>
    </message>
    <message id="TOOLBAR_IMAGE_CROP_STYLE_FREE">
        <source>TOOLBAR_IMAGE_CROP_STYLE_FREE</source>
        <translation>Free</translation>
    </message>
    <message id="TOOLBAR_IMAGE_CROP_STYLE_RATIO">
        <source>TOOLBAR_IMAGE_CROP_STYLE_RATIO</source>
        <translation>Fixed ratio</translation>
    </message>
    <message id="TOOLBAR_IMAGE_CROP_W">
        <source>TOOLBAR_IMAGE_CROP_W</source>
        <translation>W</translation>
    </message>
    <message id="TOOLBAR_SCALE_FULLVIEW">
        <source>TOOLBAR_SCALE_FULLVIEW</source>
        <translation>Fit</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_1">
        <source>TOOLBAR_SCALE_VALUE_1</source>
        <translation>400%</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_10">
        <source>TOOLBAR_SCALE_VALUE_10</source>
        <translation>12.5%</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_11">
        <source>TOOLBAR_SCALE_VALUE_11</source>
        <translation>9.3%</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_12">
        <source>TOOLBAR_SCALE_VALUE_12</source>
        <translation>6.25%</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_13">
        <source>TOOLBAR_SCALE_VALUE_13</source>
        <translation>5%</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_2">
        <source>TOOLBAR_SCALE_VALUE_2</source>
        <translation>300%</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_3">
        <source>TOOLBAR_SCALE_VALUE_3</source>
        <translation>200%</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_4">
        <source>TOOLBAR_SCALE_VALUE_4</source>
        <translation>100%</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_5">
        <source>TOOLBAR_SCALE_VALUE_5</source>
        <translation>66.7%</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_6">
        <source>TOOLBAR_SCALE_VALUE_6</source>
        <translation>50%</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_7">
        <source>TOOLBAR_SCALE_VALUE_7</source>
        <translation>33.3%</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_8">
        <source>TOOLBAR_SCALE_VALUE_8</source>
        <translation>25%</translation>
    </message>
    <message id="TOOLBAR_SCALE_VALUE_9">
        <source>TOOLBAR_SCALE_VALUE_9</source>
        <translation>16.7%</translation>
    </message>
    <message id="TOOLTIP_ANGLE">
        <source>TOOLTIP_ANGLE</source>
        <translation>Angle</translation>
    </message>
    <message id="TOOLTIP_IMAGE_CROP_H">
        <source>TOOLTIP_IMAGE_CROP_H</source>
        <translation>Height</translation>
    </message>
    <message id="TOOLTIP_IMAGE_CROP_HELPMSG">
        <source>TOOLTIP_IMAGE_CROP_HELPMSG</source>
        <translation>Drag to draw the frame, then press Return to crop to it. Double-click fits the picture to the window. Press Esc to cancel.</translation>
    </message>
    <message id="TOOLTIP_IMAGE_CROP_UNIT">
        <source>TOOLTIP_IMAGE_CROP_UNIT</source>
        <translation> px</translation>
    </message>
    <message id="TOOLTIP_IMAGE_CROP_W">
        <source>TOOLTIP_IMAGE_CROP_W</source>
        <translation>Width</translation>
    </message>
    <message id="ToolTip_Caption_Close">
        <source>ToolTip_Caption_Close</source>
        <translation>Hide this section</translation>
    </message>
    <message id="ToolTip_Caption_Open">
        <source>ToolTip_Caption_Open</source>
        <translation>Show this section</translation>
    </message>
    <message id="ToolTip_Caption_OpenToolDock">
        <source>ToolTip_Caption_OpenToolDock</source>
        <translation>Show or hide the tools</translation>
    </message>
    <message id="ToolTip_Caption_RAWOnly">
        <source>ToolTip_Caption_RAWOnly</source>
        <translation>Show RAW files only</translation>
    </message>
    <message id="ToolTip_Caption_Sort">
        <source>ToolTip_Caption_Sort</source>
        <translation>Sort the thumbnails</translation>
    </message>
    <message id="ToolTip_Caption_SupportOnly">
        <source>ToolTip_Caption_SupportOnly</source>
        <translation>Show only files the connected camera can convert</translation>
    </message>
    <message id="ToolTip_Format_ThumbItems">
        <source>ToolTip_Format_ThumbItems</source>
        <translation>Selected: %1 (RAW %2)
Shown: %3 (RAW %4)</translation>
    </message>
    <message id="ToolTip_Format_ThumbItemsRate0">
        <source>ToolTip_Format_ThumbItemsRate0</source>
        <translation>
No stars: %1</translation>
    </message>
    <message id="ToolTip_Format_ThumbItemsRate1">
        <source>ToolTip_Format_ThumbItemsRate1</source>
        <translation>
★: %1</translation>
    </message>
    <message id="ToolTip_Format_ThumbItemsRate2">
        <source>ToolTip_Format_ThumbItemsRate2</source>
        <translation>
★★: %1</translation>
    </message>
    <message id="ToolTip_Format_ThumbItemsRate3">
        <source>ToolTip_Format_ThumbItemsRate3</source>
        <translation>
★★★: %1</translation>
    </message>
    <message id="ToolTip_Format_ThumbItemsRate4">
        <source>ToolTip_Format_ThumbItemsRate4</source>
        <translation>
★★★★: %1</translation>
    </message>
    <message id="ToolTip_Format_ThumbItemsRate5">
        <source>ToolTip_Format_ThumbItemsRate5</source>
        <translation>
★★★★★: %1</translation>
    </message>
    <message id="UPDATE_PREVIEW_IMAGE_BUTTON_CAPTION">
        <source>UPDATE_PREVIEW_IMAGE_BUTTON_CAPTION</source>
        <translation>Update Preview</translation>
    </message>
    <message id="WARN_ALERT_MESSAGE_PROFILE_DELETE_MSG">
        <source>WARN_ALERT_MESSAGE_PROFILE_DELETE_MSG</source>
        <translation>Delete this conversion profile?</translation>
    </message>
    <message id="WARN_ALERT_TITLE_PROFILE_PASTE_MSG">
        <source>WARN_ALERT_TITLE_PROFILE_PASTE_MSG</source>
        <translation>Some settings could not be applied to these files:</translation>
    </message>
    <message id="WARN_TITLE_MSG">
        <source>WARN_TITLE_MSG</source>
        <translation>Warning</translation>
    </message>
    <message id="WBShift_Cancel">
        <source>WBShift_Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="WBShift_OK">
        <source>WBShift_OK</source>
        <translation>OK</translation>
    </message>
    <message id="WBShift_WindowTitle">
        <source>WBShift_WindowTitle</source>
        <translation>White Balance Shift</translation>
    </message>
    <message id="WINDOW_TITLE">
        <source>WINDOW_TITLE</source>
        <translation>Peloria</translation>
    </message>
    <message id="histogramPainHeader">
        <source>histogramPainHeader</source>
        <translation>Histogram</translation>
    </message>
</context>
</TS>

# Writes the licence notices of the libraries the application links, taken from the installed
# packages' copyright files, into OUTPUT. Run as a script: cmake -DOUTPUT=<file> -P LicenseNotices.cmake
# Each entry: heading, then the files that hold its notice and licence text.
set(doc /usr/share/doc)
set(entries
  "OpenCV|${doc}/libopencv-core406/copyright|/usr/share/common-licenses/Apache-2.0"
  "Qt|${doc}/libqt6core6/copyright"
  "libheif|${doc}/libheif1/copyright"
  "libplist|${doc}/libplist3/copyright"
  "GLib and GIO|${doc}/libglib2.0-0/copyright"
  "Boost|BOOST"
  "libusb|${doc}/libusb-1.0-0/copyright")

set(text "")
foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" parts "${entry}")
  list(POP_FRONT parts heading)
  string(APPEND text "==== ${heading} ====\n\n")
  foreach(file IN LISTS parts)
    if(file STREQUAL "BOOST")
      # The Boost copyright file gathers every third-party notice inside Boost; the library's own
      # notice is its header stanza and the Boost Software License.
      file(STRINGS ${doc}/libboost1.74-dev/copyright lines)
      set(keep "")
      set(state 0)
      foreach(line IN LISTS lines)
        if(state EQUAL 0 AND line STREQUAL "Files: *")
          set(state 1)
        endif()
        if(state EQUAL 1)
          if(line STREQUAL "")
            set(state 2)
          elseif(NOT line MATCHES "^ " OR NOT keep MATCHES "Comment:")
            string(APPEND keep "${line}\n")
          endif()
        endif()
        if(line STREQUAL "License: BSL-1.0")
          set(state 3)
          set(licence "")
        endif()
        if(state EQUAL 3)
          if(line STREQUAL "")
            set(state 4)
            set(last_licence "${licence}")
          else()
            string(APPEND licence "${line}\n")
          endif()
        endif()
      endforeach()
      string(APPEND text "${keep}\n${last_licence}\n")
    else()
      if(NOT EXISTS ${file})
        message(FATAL_ERROR "Missing licence file ${file}")
      endif()
      file(READ ${file} content)
      string(APPEND text "${content}\n")
    endif()
  endforeach()
endforeach()
file(WRITE ${OUTPUT} "${text}")

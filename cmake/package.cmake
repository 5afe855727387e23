# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: cpack -G DEB in the build folder gives
# kivrolink_<version>_<arch>.deb. Its dependencies come from the libraries the
# programs are linked against (dpkg-shlibdeps, from dpkg-dev), so that
# `apt install ./kivrolink_*.deb` fetches the Qt 6 runtime.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivrolink)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KivroLink developers")
set(KIVRO_PACKAGE_CONTACT "KivroLink developers <kivrolink@example.org>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${KIVRO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "work the PC's files from the kivro braille note-taker")
# The synopsis is the summary above; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KivroLink links a PC with the kivro, a hand-held braille note-taker with
speech output, over a serial cable or a USB serial adapter. The device user
browses the PC's folders, copies files into the device and sends documents to
the PC, all from the device's keys, and hears every answer from the device.
The window and all spoken texts are German.
.
The package also holds kivrolink-headless, the same without a window (for the
text console or a machine without a screen, with a systemd user service),
kivro-sim, a simulator of the device on a pseudo-terminal, a udev rule that
gives USB serial adapters a low latency, and one that lets the user at the
seat type through the kernel's uinput device, which the braille keyboard needs
on GNOME under Wayland.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# kivro-sim --speak says the device's texts with it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS espeak-ng)
# qt6-wayland: the window as a Wayland client of the desktop; without it Qt
# draws through Xwayland, and the braille keyboard types as well. pandoc and
# poppler-utils: documents (Word, OpenDocument, EPUB, HTML, RTF, Markdown, PDF)
# go to the device as their text through pandoc and pdftotext;
# libreoffice-writer-nogui: old Word files and documents with text boxes
# through LibreOffice.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, pandoc, poppler-utils, libreoffice-writer-nogui")
# The converters read files from anywhere; bubblewrap keeps each in a sandbox.
# Small and in every Debian, it is a dependency: installed without the
# recommended packages and a converter added later, the program would
# otherwise run converters without a sandbox (and only say so in its status
# line).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap")
include(CPack)

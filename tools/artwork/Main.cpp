#include "Artwork.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Writes the panel's pictures as PNG files. With no argument they replace the committed ones
// under resources/images; otherwise they go to the folder given.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File (VELMAR_IMAGES_DIR);
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << '\n';
        return 1;
    }

    for (const auto& picture : velmar::artwork::makeAll())
    {
        const auto file = folder.getChildFile (picture.fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (picture.image, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << '\n';
            return 1;
        }
        out.flush();
        std::cout << picture.fileName << ": " << picture.image.getWidth() << " x " << picture.image.getHeight()
                  << (picture.image.hasAlphaChannel() ? " RGBA, " : " RGB, ") << out.getPosition() << " bytes\n";
    }
    return 0;
}

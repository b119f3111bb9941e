// pelvarodinex_kernelgen: assembles the sample kernel directory. It copies
// the hand-written files of kernel/ and adds what is built from Debian's
// fonts and code: the OCR-B gray recogniser files the zone templates and
// the zone drivers name, the LIBSVM model of the letter-O-against-digit-0
// decision the zone templates ask for, and the country-code word list.
//
//   pelvarodinex_kernelgen --source DIR --out DIR [--samples N]
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <libsvm/svm.h>

#include "graylib/GlyphSamples.h"
#include "graylib/GrayLibBuilder.h"
#include "graylib/GrayLibFile.h"
#include "image/core/RawImage.h"
#include "locate/MrzOand0.h"

namespace {

// Both training steps open the font at this path: WriteOAnd0Model through a FontRenderer and main
// through the training spec. It has to be installed there before the tool can finish.
constexpr const char* kOcrB = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";

// The hand-written files, copied as they are.
const char* const kHandWritten[] = {"IDCARDS.xml",      "CARDINFO.xml",     "COUNTRY_REGION_INFO.xml",
                                    "QRZClassifier.xml", "QRZClassifierMRZ.xml", "IDCMRZ2.xml",
                                    "IDCMRZ3.xml",      "Judge2_31.xml",    "Judge22_29.xml",
                                    "13.xml",           "3100.xml",         "PelvarodinexConf.dat"};

// One model serves every kernel sub type that reads zone characters: the
// OCR-B one of the templates (23) and the passport and general ones of the
// zone drivers (6, 7).
const char* const kRecognisers[] = {"ZEMLO_ocrb.lib", "ZEMLO_pspt.lib", "pntPXGEN.lib"};

// ISO 3166-1 alpha-3 codes with short English names, and the codes the
// ICAO documents use besides them (Utopia is the specimen state).
const char* const kCountries[] = {
    "AFG|Afghanistan", "ALA|Aland Islands", "ALB|Albania", "DZA|Algeria", "ASM|American Samoa", "AND|Andorra",
    "AGO|Angola", "AIA|Anguilla", "ATA|Antarctica", "ATG|Antigua and Barbuda", "ARG|Argentina", "ARM|Armenia",
    "ABW|Aruba", "AUS|Australia", "AUT|Austria", "AZE|Azerbaijan", "BHS|Bahamas", "BHR|Bahrain", "BGD|Bangladesh",
    "BRB|Barbados", "BLR|Belarus", "BEL|Belgium", "BLZ|Belize", "BEN|Benin", "BMU|Bermuda", "BTN|Bhutan",
    "BOL|Bolivia", "BES|Bonaire, Sint Eustatius and Saba", "BIH|Bosnia and Herzegovina", "BWA|Botswana",
    "BVT|Bouvet Island", "BRA|Brazil", "IOT|British Indian Ocean Territory", "BRN|Brunei Darussalam",
    "BGR|Bulgaria", "BFA|Burkina Faso", "BDI|Burundi", "CPV|Cabo Verde", "KHM|Cambodia", "CMR|Cameroon",
    "CAN|Canada", "CYM|Cayman Islands", "CAF|Central African Republic", "TCD|Chad", "CHL|Chile", "CHN|China",
    "CXR|Christmas Island", "CCK|Cocos (Keeling) Islands", "COL|Colombia", "COM|Comoros", "COG|Congo",
    "COD|Congo, Democratic Republic of the", "COK|Cook Islands", "CRI|Costa Rica", "CIV|Cote d'Ivoire",
    "HRV|Croatia", "CUB|Cuba", "CUW|Curacao", "CYP|Cyprus", "CZE|Czechia", "DNK|Denmark", "DJI|Djibouti",
    "DMA|Dominica", "DOM|Dominican Republic", "ECU|Ecuador", "EGY|Egypt", "SLV|El Salvador",
    "GNQ|Equatorial Guinea", "ERI|Eritrea", "EST|Estonia", "SWZ|Eswatini", "ETH|Ethiopia",
    "FLK|Falkland Islands", "FRO|Faroe Islands", "FJI|Fiji", "FIN|Finland", "FRA|France", "GUF|French Guiana",
    "PYF|French Polynesia", "ATF|French Southern Territories", "GAB|Gabon", "GMB|Gambia", "GEO|Georgia",
    "DEU|Germany", "GHA|Ghana", "GIB|Gibraltar", "GRC|Greece", "GRL|Greenland", "GRD|Grenada", "GLP|Guadeloupe",
    "GUM|Guam", "GTM|Guatemala", "GGY|Guernsey", "GIN|Guinea", "GNB|Guinea-Bissau", "GUY|Guyana", "HTI|Haiti",
    "HMD|Heard Island and McDonald Islands", "VAT|Holy See", "HND|Honduras", "HKG|Hong Kong", "HUN|Hungary",
    "ISL|Iceland", "IND|India", "IDN|Indonesia", "IRN|Iran", "IRQ|Iraq", "IRL|Ireland", "IMN|Isle of Man",
    "ISR|Israel", "ITA|Italy", "JAM|Jamaica", "JPN|Japan", "JEY|Jersey", "JOR|Jordan", "KAZ|Kazakhstan",
    "KEN|Kenya", "KIR|Kiribati", "PRK|Korea, Democratic People's Republic of", "KOR|Korea, Republic of",
    "KWT|Kuwait", "KGZ|Kyrgyzstan", "LAO|Lao People's Democratic Republic", "LVA|Latvia", "LBN|Lebanon",
    "LSO|Lesotho", "LBR|Liberia", "LBY|Libya", "LIE|Liechtenstein", "LTU|Lithuania", "LUX|Luxembourg",
    "MAC|Macao", "MDG|Madagascar", "MWI|Malawi", "MYS|Malaysia", "MDV|Maldives", "MLI|Mali", "MLT|Malta",
    "MHL|Marshall Islands", "MTQ|Martinique", "MRT|Mauritania", "MUS|Mauritius", "MYT|Mayotte", "MEX|Mexico",
    "FSM|Micronesia", "MDA|Moldova", "MCO|Monaco", "MNG|Mongolia", "MNE|Montenegro", "MSR|Montserrat",
    "MAR|Morocco", "MOZ|Mozambique", "MMR|Myanmar", "NAM|Namibia", "NRU|Nauru", "NPL|Nepal", "NLD|Netherlands",
    "NCL|New Caledonia", "NZL|New Zealand", "NIC|Nicaragua", "NER|Niger", "NGA|Nigeria", "NIU|Niue",
    "NFK|Norfolk Island", "MKD|North Macedonia", "MNP|Northern Mariana Islands", "NOR|Norway", "OMN|Oman",
    "PAK|Pakistan", "PLW|Palau", "PSE|Palestine", "PAN|Panama", "PNG|Papua New Guinea", "PRY|Paraguay",
    "PER|Peru", "PHL|Philippines", "PCN|Pitcairn", "POL|Poland", "PRT|Portugal", "PRI|Puerto Rico", "QAT|Qatar",
    "REU|Reunion", "ROU|Romania", "RUS|Russian Federation", "RWA|Rwanda", "BLM|Saint Barthelemy",
    "SHN|Saint Helena, Ascension and Tristan da Cunha", "KNA|Saint Kitts and Nevis", "LCA|Saint Lucia",
    "MAF|Saint Martin (French part)", "SPM|Saint Pierre and Miquelon", "VCT|Saint Vincent and the Grenadines",
    "WSM|Samoa", "SMR|San Marino", "STP|Sao Tome and Principe", "SAU|Saudi Arabia", "SEN|Senegal",
    "SRB|Serbia", "SYC|Seychelles", "SLE|Sierra Leone", "SGP|Singapore", "SXM|Sint Maarten (Dutch part)",
    "SVK|Slovakia", "SVN|Slovenia", "SLB|Solomon Islands", "SOM|Somalia", "ZAF|South Africa",
    "SGS|South Georgia and the South Sandwich Islands", "SSD|South Sudan", "ESP|Spain", "LKA|Sri Lanka",
    "SDN|Sudan", "SUR|Suriname", "SJM|Svalbard and Jan Mayen", "SWE|Sweden", "CHE|Switzerland",
    "SYR|Syrian Arab Republic", "TWN|Taiwan", "TJK|Tajikistan", "TZA|Tanzania", "THA|Thailand",
    "TLS|Timor-Leste", "TGO|Togo", "TKL|Tokelau", "TON|Tonga", "TTO|Trinidad and Tobago", "TUN|Tunisia",
    "TUR|Turkiye", "TKM|Turkmenistan", "TCA|Turks and Caicos Islands", "TUV|Tuvalu", "UGA|Uganda",
    "UKR|Ukraine", "ARE|United Arab Emirates", "GBR|United Kingdom", "USA|United States of America",
    "UMI|United States Minor Outlying Islands", "URY|Uruguay", "UZB|Uzbekistan", "VUT|Vanuatu",
    "VEN|Venezuela", "VNM|Viet Nam", "VGB|Virgin Islands (British)", "VIR|Virgin Islands (U.S.)",
    "WLF|Wallis and Futuna", "ESH|Western Sahara", "YEM|Yemen", "ZMB|Zambia", "ZWE|Zimbabwe",
    "D<<|Germany", "EUE|European Union", "UNO|United Nations", "UNA|United Nations agency",
    "XXA|Stateless person", "XXB|Refugee", "XXC|Refugee (other)", "XXX|Unspecified nationality",
    "UTO|Utopia"};

// Takes the bytes unchanged, since binary mode does no line-end translation. An empty file counts
// as read and gives an empty string; a file that cannot be opened returns false and leaves *bytes
// as it was.
bool ReadFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *bytes = text.str();
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test brings out errors of buffered data, such as a full disk, which the
    // destructor would swallow. A failed open ends here too: the stream is already in a failed
    // state, so nothing is written and the result is false.
    return static_cast<bool>(out.flush());
}

// UTF-16LE with a byte-order mark, lines ended by CR LF: "CODE|name|name"
// (the second and third columns are the local and English names).
std::string CountryList() {
    std::string out("\xFF\xFE", 2);
    // Each input byte becomes one UTF-16 unit, low byte first: 'A' is written as 41 00. This holds
    // only while the table is plain ASCII; the bytes of an accented letter in UTF-8 would come out
    // as separate wrong characters, so names are spelled without accents.
    auto unit = [&out](unsigned char c) {
        out += static_cast<char>(c);
        out += '\0';
    };
    for (const char* entry : kCountries) {
        const std::string line(entry);
        // Relies on each entry starting with three code characters and a bar. Characters 0 to 3
        // keep the bar and the name starts at 4, so "AFG|Afghanistan" becomes
        // "AFG|Afghanistan|Afghanistan". A shorter code has to be padded, as in "D<<".
        const std::string name = line.substr(4);
        for (char c : line.substr(0, 4) + name + "|" + name) unit(static_cast<unsigned char>(c));
        unit('\r');
        unit('\n');
    }
    return out;
}

// The features the letter-O-against-digit-0 decision computes, on one
// rendered glyph cropped around its ink as the character location gives it.
std::vector<float> OAnd0Features(const graylib::GrayCrop& crop) {
    using libPelvarodinex::CMRZ_O_0_Processor;
    CRawImage image;
    image.Init(crop.width, crop.height, 8, 300);
    for (int y = 0; y < crop.height; ++y)
        for (int x = 0; x < crop.width; ++x)
            image.m_lpRows[y][x] = crop.pix[static_cast<size_t>(y) * crop.width + x];
    CMRZ_O_0_Processor processor;
    CRawImage normal, smooth;
    // An empty vector is the failure answer; WriteOAnd0Model drops such a glyph through its check
    // of the feature count.
    if (processor.resizeGrayImage(image, normal) != 0) return {};
    processor.smoothGrayImage(normal, smooth);
    // The size passed along is that of the crop before resizing, which the resized image no longer
    // shows. Each side is capped at 255, so a crop 300 wide counts as 255.
    return CMRZ_O_0_Processor::Features(smooth, std::min(crop.width, 255), std::min(crop.height, 255));
}

// A LIBSVM model of the decision (label 0 the digit, 1 the letter), trained
// on OCR-B glyphs with the recogniser's distortions; written as the text
// model the engine loads. False when the font or the training fails.
bool WriteOAnd0Model(const std::string& path, int samples) {
    graylib::FontRenderer font(kOcrB);
    if (!font.ok()) return false;
    // The fixed seed makes each run draw the same sequence of distortions. Both characters draw
    // from this one generator in turn, so an extra draw anywhere changes all the samples after it.
    graylib::Rng rng(11);
    graylib::DistortionRanges ranges;
    // The heights reach further up than the 14 to 40 that main sets for the recogniser.
    ranges.minHeight = 14;
    ranges.maxHeight = 60;
    std::vector<std::vector<svm_node>> rows;
    std::vector<double> labels;
    // One round tries one digit and one letter, so 200 samples give at most 400 rows. A glyph that
    // cannot be rendered or measured is skipped without a retry, and the two classes may then
    // differ slightly in size.
    for (int i = 0; i < samples; ++i)
        for (const uint32_t code : {uint32_t('0'), uint32_t('O')}) {
            graylib::GrayCrop crop;
            graylib::Distortion d = graylib::RangedDistortion(&rng, ranges);
            if (!font.MakeCrop(code, d, &rng, &crop)) continue;
            const std::vector<float> f = OAnd0Features(crop);
            if (f.size() != static_cast<size_t>(libPelvarodinex::CMRZ_O_0_Processor::kFeatureCount)) continue;
            std::vector<svm_node> row;
            // LIBSVM reads sparse rows with ascending indices that start at 1, so feature k is
            // stored under k + 1. The code that later asks the model has to number its features in
            // the same way.
            for (size_t k = 0; k < f.size(); ++k) row.push_back({static_cast<int>(k) + 1, f[k]});
            // Index -1 ends the row. LIBSVM is given no row length and would read past the end of
            // the vector without it.
            row.push_back({-1, 0});
            rows.push_back(row);
            labels.push_back(code == 'O' ? 1 : 0);
        }
    if (rows.empty()) return false;
    // Pointers are gathered once rows is complete. From here on rows, labels and pointers must
    // stay unchanged, because svm_problem holds only raw pointers into them.
    std::vector<svm_node*> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    svm_problem problem;
    problem.l = static_cast<int>(rows.size());
    problem.y = labels.data();
    problem.x = pointers.data();
    // Zeroing the structure first also settles the fields not set below: no class weights and no
    // probability estimates.
    svm_parameter param = {};
    param.svm_type = C_SVC;
    param.kernel_type = RBF;
    param.gamma = 0.1;
    param.C = 10;
    param.cache_size = 64;
    param.eps = 1e-3;
    param.shrinking = 1;
    // A null answer means the parameters are acceptable; otherwise it is an error text. The check
    // belongs before svm_train, which does not report bad parameters itself.
    if (svm_check_parameter(&problem, &param) != nullptr) return false;
    // Replaces LIBSVM's progress printer for the whole process with one that does nothing, so the
    // summary below is not buried in training output.
    svm_set_print_string_function([](const char*) {});
    // The support vectors of a freshly trained model point into the rows instead of being copies,
    // so rows has to outlive every use of the model, the saving included.
    svm_model* model = svm_train(&problem, &param);
    int right = 0;
    // Each comparison adds 0 or 1. Exact equality works on these doubles because a C_SVC
    // prediction is one of the training labels, here 0 or 1. The count is only printed; a low one
    // does not make the function fail.
    for (size_t i = 0; i < rows.size(); ++i) right += svm_predict(model, rows[i].data()) == labels[i];
    std::printf("O/0 model: %d of %zu training glyphs decided right\n", right, rows.size());
    // svm_save_model returns 0 on success. The result is kept in a variable because the model must
    // still be freed on either outcome.
    const bool saved = svm_save_model(path.c_str(), model) == 0;
    svm_free_and_destroy_model(&model);
    return saved;
}

int Usage() {
    std::fprintf(stderr, "usage: pelvarodinex_kernelgen --source DIR --out DIR [--samples N]\n");
    return 2;
}

}  // namespace

// Exits with 0 when every file is written, 1 at the first step that fails and 2 for a usage error.
// Files written before a failure stay in the output folder.
int main(int argc, char** argv) {
    std::string source, out;
    // Sets the samples per character of the gray recogniser only; the O/0 model gets its own fixed
    // number below.
    int samples = 160;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so this can be tested before the name is looked at. With
        // "--source a --out" the last argument has nothing after it and the usage text is shown;
        // the ++i in each branch below steps over the value.
        if (i + 1 >= argc) return Usage();
        if (arg == "--source") source = argv[++i];
        else if (arg == "--out") out = argv[++i];
        else if (arg == "--samples") samples = std::atoi(argv[++i]);
        else return Usage();
    }
    // atoi gives 0 for text that is not a number, so "--samples abc" is turned away here along
    // with zero and negative counts.
    if (source.empty() || out.empty() || samples < 1) return Usage();
    // The slashes are added after the test for empty names; done earlier, a missing option would
    // turn into "/", the root folder, and pass that test.
    source += "/";
    out += "/";
    // With an error_code this call does not throw, and a folder that already exists is no error.
    // If the folder cannot be made, the first WriteFile into it fails and ends the run.
    std::error_code made;
    std::filesystem::create_directories(out, made);

    // Each file is read completely and closed before its copy is opened, so giving the same folder
    // as source and output leaves the contents intact. The quick copies come before the training,
    // so a wrong folder shows early.
    for (const char* name : kHandWritten) {
        std::string bytes;
        if (!ReadFile(source + name, &bytes) || !WriteFile(out + name, bytes)) {
            std::fprintf(stderr, "pelvarodinex_kernelgen: cannot copy %s%s to %s\n", source.c_str(), name, out.c_str());
            return 1;
        }
    }
    if (!WriteFile(out + "country_names.txt", CountryList())) {
        std::fprintf(stderr, "pelvarodinex_kernelgen: cannot write %scountry_names.txt\n", out.c_str());
        return 1;
    }

    graylib::FontTrainingSpec spec;
    spec.fonts = {kOcrB};
    spec.chars = graylib::MrzChars();
    spec.samplesPerChar = samples;
    // Once the document is cropped to its working size the zone's capitals
    // stand 14 to 40 pixels high: the samples are spent there.
    spec.ranges.minHeight = 14;
    spec.ranges.maxHeight = 40;
    // Declared outside the try block because the trained bytes are written only at the end, after
    // the O/0 model has succeeded too.
    std::vector<uint8_t> lib;
    try {
        std::string report;
        lib = graylib::WriteLib(graylib::BuildFromFonts(spec, &report));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pelvarodinex_kernelgen: cannot train on %s: %s\n", kOcrB, e.what());
        return 1;
    }
    if (!WriteOAnd0Model(out + "O_0_model.txt", 200)) {
        std::fprintf(stderr, "pelvarodinex_kernelgen: cannot write %sO_0_model.txt\n", out.c_str());
        return 1;
    }
    // The same bytes go out under each name, so the three files are identical. A std::string can
    // carry them because it keeps zero bytes and WriteFile goes by its size.
    for (const char* name : kRecognisers)
        if (!WriteFile(out + name, std::string(lib.begin(), lib.end()))) {
            std::fprintf(stderr, "pelvarodinex_kernelgen: cannot write %s%s\n", out.c_str(), name);
            return 1;
        }
    return 0;
}

/*
 * Turns an errno value into the message the operator reads: writeFailure names the file, breaks
 * the line with "\r" and adds the sentence that reason picks for the error.
 */
#include "export/ExportError.h"

#include <cerrno>
#include <cstring>

namespace exporting {
namespace {

std::string reason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "Sem permissão para gravar nesta pasta.";
        case EROFS:
            return "A pasta está num disco que só permite leitura.";
        case ENOSPC:
        case EDQUOT:
            return "Não há espaço livre no disco.";
        case EFBIG:
            return "O arquivo ficou maior do que o disco permite.";
        case ENOENT:
        case ENOTDIR:
            return "A pasta não existe.";
        case EISDIR:
            return "Já existe uma pasta com esse nome.";
        case ENAMETOOLONG:
            return "O nome do arquivo é longo demais.";
        // Any other code still gets an explanation, though strerror words it in the C library's
        // language, which need not be Portuguese.
        default:
            return std::string("Erro do sistema: ") + std::strerror(error) + ".";
    }
}

}  // namespace

std::string writeFailure(const std::filesystem::path& file, int error) {
    return "Não foi possível gravar o arquivo \"" + file.string() + "\".\r" + reason(error);
}

}  // namespace exporting

// SPDX-License-Identifier: GPL-3.0-or-later
// Runs EPUBCheck on every file named on the command line in one Java process: its start and the
// loading of its schemas take seconds, the check of a small book a fraction of one. Prints the
// validator's messages, then one line per book:
//   EPUBCHECK <fatal errors> <errors> <warnings> <file>
// Started by tst_epubcheck as a single-file source program (java -cp epubcheck.jar THIS FILES).

import com.adobe.epubcheck.api.EpubCheck;
import com.adobe.epubcheck.util.DefaultReportImpl;
import java.io.File;

public class epubcheckall {
    public static void main(String[] args) {
        for (String path : args) {
            DefaultReportImpl report = new DefaultReportImpl(path);
            new EpubCheck(new File(path), report).doValidate();
            System.out.println("EPUBCHECK " + report.getFatalErrorCount() + " "
                               + report.getErrorCount() + " " + report.getWarningCount() + " "
                               + path);
        }
    }
}
